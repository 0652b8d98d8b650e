// Line icons in a 24 by 24 box, drawn in the current text colour (the style sheet's `ico`).

const circle = (r: number) => `M${12 + r} 12a${r} ${r} 0 1 1-${2 * r} 0a${r} ${r} 0 1 1 ${2 * r} 0`;

const GEAR =
  "M18.47 9.32L18.55 9.53L20.89 9.63L20.89 14.37L18.55 14.47L18.47 14.68L18.38 14.89L19.96 16.61L16.61 19.96" +
  "L14.89 18.38L14.68 18.47L14.47 18.55L14.37 20.89L9.63 20.89L9.53 18.55L9.32 18.47L9.11 18.38L7.39 19.96" +
  "L4.04 16.61L5.62 14.89L5.53 14.68L5.45 14.47L3.11 14.37L3.11 9.63L5.45 9.53L5.53 9.32L5.62 9.11L4.04 7.39" +
  "L7.39 4.04L9.11 5.62L9.32 5.53L9.53 5.45L9.63 3.11L14.37 3.11L14.47 5.45L14.68 5.53L14.89 5.62L16.61 4.04" +
  "L19.96 7.39L18.38 9.11Z";

const EYE = "M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12Z";

export const ICONS = {
  back: ["M19 12H5", "M11 18l-6-6 6-6"],
  wallet: ["M4 7.5A2.5 2.5 0 0 1 6.5 5H17v3", "M4 7.5v10A2.5 2.5 0 0 0 6.5 20H20V8H6.5A2.5 2.5 0 0 1 4 7.5", "M16 14h.01"],
  plus: ["M12 5v14", "M5 12h14"],
  globe: [circle(9), "M3 12h18", "M12 3c2.5 2.5 3.8 5.5 3.8 9s-1.3 6.5-3.8 9c-2.5-2.5-3.8-5.5-3.8-9S9.5 5.5 12 3Z"],
  down: ["M6 9l6 6 6-6"],
  right: ["M9 6l6 6-6 6"],
  check: ["M5 12.5l4.5 4.5L19 7.5"],
  checkCircle: [circle(9), "M8 12.5l3 3 5-6"],
  settings: [GEAR, circle(3)],
  download: ["M12 4v11", "M7 10l5 5 5-5", "M5 20h14"],
  refresh: ["M20 12a8 8 0 1 1-2.6-5.9", "M20 4v4.5h-4.5"],
  restore: ["M4 12a8 8 0 1 0 2.6-5.9", "M4 4v4.5h4.5"],
  eye: [EYE, circle(3)],
  eyeOff: [EYE, circle(3), "M4 4l16 16"],
  info: [circle(9), "M12 11v5", "M12 7.8h.01"],
  alert: [circle(9), "M12 7.5v5.5", "M12 16.3h.01"],
} as const satisfies Record<string, readonly string[]>;

export type IconName = keyof typeof ICONS;

export function Icon({ name, size = 16 }: { name: IconName; size?: number }) {
  return (
    <svg className="ico" width={size} height={size} viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      {ICONS[name].map((d) => (
        <path key={d} d={d} />
      ))}
    </svg>
  );
}
