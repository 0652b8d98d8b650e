import { useId } from "react";
import type { Translator } from "../i18n/translate";
import { MODEL_FAMILIES } from "../lib/catalogue";
import { Icon } from "./Icon";

export interface ModelSelectProps {
  t: Translator;
  models: readonly string[];
  value: string;
  note?: string;
  disabled?: boolean;
  onChange: (model: string) => void;
}

// The ids of `models` grouped by family, in family order; an id of no family is not offered.
export function modelGroups(models: readonly string[]): { label: string; ids: string[] }[] {
  return MODEL_FAMILIES.map((f) => ({ label: f.label, ids: models.filter((m) => m.startsWith(f.prefix)) })).filter(
    (g) => g.ids.length > 0,
  );
}

// A current model the loaded list does not hold: the service no longer offers it.
const withdrawn = (models: readonly string[], value: string) =>
  value !== "" && models.length > 0 && !models.includes(value);

// The first option, for a value the list does not hold: "—" for none, and a model the
// service no longer offers marked as such, never shown as if it could be chosen again.
export function currentLabel(t: Translator, models: readonly string[], value: string): string {
  if (value === "") return "—";
  return withdrawn(models, value) ? t("modelGone", { m: value }) : value;
}

export function ModelSelect({ t, models, value, note, disabled, onChange }: ModelSelectProps) {
  const noteId = useId();
  const groups = modelGroups(models);
  // The drop-down is too narrow for the mark after a long id: said in words beside it too.
  const notes = [withdrawn(models, value) ? t("eGone", { m: value }) : undefined, note].filter(Boolean);
  return (
    <div className="row">
      <div className="row-copy">
        <div className="nm">{t("model")}</div>
        {notes.length > 0 ? (
          <div className="sub" id={noteId}>
            {notes.join(" ")}
          </div>
        ) : null}
      </div>
      <div className="select-control model-select">
        <select
          aria-label={t("model")}
          aria-describedby={notes.length > 0 ? noteId : undefined}
          value={value}
          disabled={disabled || models.length === 0}
          onChange={(e) => onChange(e.target.value)}
        >
          {models.includes(value) ? null : <option value={value}>{currentLabel(t, models, value)}</option>}
          {groups.map((g) => (
            <optgroup key={g.label} label={g.label}>
              {g.ids.map((id) => (
                <option key={id} value={id}>
                  {id}
                </option>
              ))}
            </optgroup>
          ))}
        </select>
        <Icon name="down" />
      </div>
    </div>
  );
}
