import type { ReactNode } from "react";
import { Icon, type IconName } from "./Icon";

export interface BannerProps {
  title: ReactNode;
  body?: ReactNode;
  error?: boolean;
  icon?: IconName;
  children?: ReactNode;
  // The title is the page's heading: the banner stands alone in the window.
  heading?: boolean;
}

export function Banner({ title, body, error = false, icon, children, heading = false }: BannerProps) {
  return (
    <section className={error ? "banner err" : "banner"} role={error ? "alert" : "status"}>
      <Icon name={icon ?? (error ? "alert" : "info")} />
      <div className="banner-copy">
        {heading ? <h1>{title}</h1> : <strong>{title}</strong>}
        {body ? <span className="banner-body">{body}</span> : null}
      </div>
      {children ? <div className="acts">{children}</div> : null}
    </section>
  );
}
