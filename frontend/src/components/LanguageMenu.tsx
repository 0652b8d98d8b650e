import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { LANGUAGES } from "../i18n/languages";
import { Button } from "./Button";
import { Icon } from "./Icon";

export interface LanguageMenuProps {
  lang: string;
  label: string;
  onSelect: (code: (typeof LANGUAGES)[number]["code"]) => void;
  fullName?: boolean;
}

export function LanguageMenu({ lang, label, onSelect, fullName = false }: LanguageMenuProps) {
  const [open, setOpen] = useState(false);
  const wrapper = useRef<HTMLDivElement>(null);
  const toggle = useRef<HTMLButtonElement>(null);
  const menuId = useId();
  const labelId = useId();
  const valueId = useId();

  useEffect(() => {
    if (!open) return;
    const onPointer = (e: MouseEvent) => {
      if (!wrapper.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onPointer);
    return () => document.removeEventListener("mousedown", onPointer);
  }, [open]);

  const close = () => {
    setOpen(false);
    toggle.current?.focus();
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Escape" && open) {
      e.preventDefault();
      close();
    }
  };
  const current = LANGUAGES.find((l) => l.code === lang);

  return (
    <div className="language" ref={wrapper} onKeyDown={onKeyDown}>
      <Button
        ref={toggle}
        kind={fullName ? "outlined" : "text"}
        aria-labelledby={`${labelId} ${valueId}`}
        aria-expanded={open}
        aria-controls={menuId}
        onClick={() => setOpen(!open)}
      >
        <Icon name="globe" />
        {/* Named by the label and what it shows, so the visible text is part of its name. */}
        <span className="sr-only" id={labelId}>
          {label}
        </span>
        {fullName ? (
          <>
            <span id={valueId} lang={current?.code}>
              {current?.name ?? lang}
            </span>
            <Icon name="down" />
          </>
        ) : (
          <span id={valueId} className="language-code">
            {lang.slice(0, 2).toUpperCase()}
          </span>
        )}
      </Button>
      <div className="menu" id={menuId} role="group" aria-label={label} hidden={!open}>
        {LANGUAGES.map((l) => (
          <button
            key={l.code}
            type="button"
            lang={l.code}
            aria-pressed={l.code === lang}
            onClick={() => {
              onSelect(l.code);
              close();
            }}
          >
            <span>{l.name}</span>
            {l.code === lang ? <Icon name="check" /> : null}
          </button>
        ))}
      </div>
    </div>
  );
}
