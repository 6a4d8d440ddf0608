import { useRef, type KeyboardEvent } from "react";

interface TabStripProps<T extends string> {
  tabs: readonly T[];
  active: T;
  label(tab: NoInfer<T>): string;
  onChange(tab: NoInfer<T>): void;
}

/** A row of tabs: Home, End and the arrow keys move between them, wrapping around. */
export function TabStrip<T extends string>({ tabs, active, label, onChange }: TabStripProps<T>) {
  const buttons = useRef<Array<HTMLButtonElement | null>>([]);
  const onKeyDown = (event: KeyboardEvent) => {
    const index = tabs.indexOf(active);
    const next = { ArrowRight: index + 1, ArrowLeft: index - 1, Home: 0, End: tabs.length - 1 }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    const wrapped = (next + tabs.length) % tabs.length;
    onChange(tabs[wrapped]);
    buttons.current[wrapped]?.focus();
  };
  return (
    <div role="tablist" className="flex gap-2 border-b" onKeyDown={onKeyDown}>
      {tabs.map((name, index) => (
        <button
          key={name}
          ref={(element) => {
            buttons.current[index] = element;
          }}
          type="button"
          role="tab"
          aria-selected={name === active}
          tabIndex={name === active ? 0 : -1}
          className={name === active ? "border-b-2 border-primary px-2 py-1 font-medium" : "px-2 py-1"}
          onClick={() => onChange(name)}
        >
          {label(name)}
        </button>
      ))}
    </div>
  );
}
