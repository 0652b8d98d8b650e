import type { ComponentProps } from "react";

export type ButtonKind = "outlined" | "filled" | "tonal" | "text" | "cta";

export type ButtonProps = ComponentProps<"button"> & { kind?: ButtonKind };

export function Button({ kind = "outlined", className, ...rest }: ButtonProps) {
  const classes = `btn btn-${kind}${className ? ` ${className}` : ""}`;
  return <button {...rest} type="button" className={classes} />;
}
