import type { ReactNode } from "react";
import { Icon, type IconName } from "./Icon";

export interface BannerProps {
  title: ReactNode;
  body?: ReactNode;
  error?: boolean;
  icon?: IconName;
  children?: ReactNode;
}

export function Banner({ title, body, error = false, icon, children }: BannerProps) {
  return (
    <section className={error ? "banner err" : "banner"} role={error ? "alert" : "status"}>
      <Icon name={icon ?? (error ? "alert" : "info")} />
      <div className="banner-copy">
        <strong>{title}</strong>
        {body ? <span className="banner-body">{body}</span> : null}
      </div>
      {children ? <div className="acts">{children}</div> : null}
    </section>
  );
}
