export interface ToggleSwitchProps {
  on: boolean;
  label: string;
  disabled?: boolean;
  onClick: () => void;
}

export function ToggleSwitch({ on, label, disabled, onClick }: ToggleSwitchProps) {
  return (
    <button type="button" className="sw" role="switch" aria-checked={on} aria-label={label} disabled={disabled} onClick={onClick}>
      <span className="knob" />
    </button>
  );
}
