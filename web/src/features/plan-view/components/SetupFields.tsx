import { useState, type KeyboardEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Input, Textarea } from "@/ui/kit";
import {
  applySuggestion,
  daysInMonth,
  needsOverrideReason,
  type PlanMode,
  type TechnicalAdvice,
  type TechnicalChoice,
} from "../model/planSetup";

const SELECT = "rounded-md border border-input bg-card px-2 py-1 text-sm";
const pad = (value: number) => String(value).padStart(2, "0");

/** A day as three selects; days a month lacks or outside the bounds cannot be chosen. */
export function DateSelects({
  label,
  value,
  min,
  max,
  disabled,
  onChange,
}: {
  label: string;
  value: string;
  min?: string;
  max?: string;
  disabled?: boolean;
  onChange(value: string): void;
}) {
  const t = useTranslate();
  const [year, month, day] = value.split("-").map(Number);
  const thisYear = new Date().getFullYear();
  const years = [...new Set([year, ...Array.from({ length: 6 }, (_, index) => thisYear + index)])]
    .filter(Number.isFinite)
    .sort();
  const set = (next: { year?: number; month?: number; day?: number }) =>
    onChange(`${next.year ?? year}-${pad(next.month ?? month)}-${pad(next.day ?? day)}`);
  const outside = (candidate: string) => Boolean((min && candidate < min) || (max && candidate > max));
  return (
    <fieldset className="space-y-1" disabled={disabled}>
      <legend className="text-sm font-medium">{label}</legend>
      <div className="flex gap-2">
        <select
          aria-label={`${label} · ${t("projectSetup.day")}`}
          className={SELECT}
          value={day}
          onChange={(event) => set({ day: Number(event.target.value) })}
        >
          {Array.from({ length: 31 }, (_, index) => index + 1).map((option) => (
            <option
              key={option}
              value={option}
              disabled={option > daysInMonth(year, month) || outside(`${year}-${pad(month)}-${pad(option)}`)}
            >
              {option}
            </option>
          ))}
        </select>
        <select
          aria-label={`${label} · ${t("projectSetup.month")}`}
          className={SELECT}
          value={month}
          onChange={(event) => set({ month: Number(event.target.value) })}
        >
          {Array.from({ length: 12 }, (_, index) => index + 1).map((option) => (
            <option key={option} value={option}>
              {pad(option)}
            </option>
          ))}
        </select>
        <select
          aria-label={`${label} · ${t("projectSetup.year")}`}
          className={SELECT}
          value={year}
          onChange={(event) => set({ year: Number(event.target.value) })}
        >
          {years.map((option) => (
            <option key={option} value={option}>
              {option}
            </option>
          ))}
        </select>
      </div>
    </fieldset>
  );
}

const MODES: PlanMode[] = ["sprints", "milestones"];

/** The plan's mode as two cards; the arrow keys move between them, Home picks sprints and End milestones. */
export function ModeCards({
  value,
  disabled,
  onChange,
}: {
  value: PlanMode;
  disabled?: boolean;
  onChange(mode: PlanMode): void;
}) {
  const t = useTranslate();
  const onKeyDown = (event: KeyboardEvent) => {
    const moves: Record<string, PlanMode> = {
      ArrowLeft: "sprints",
      ArrowUp: "sprints",
      ArrowRight: "milestones",
      ArrowDown: "milestones",
      Home: "sprints",
      End: "milestones",
    };
    const mode = moves[event.key];
    if (!mode || disabled) return;
    event.preventDefault();
    onChange(mode);
    (event.currentTarget.querySelector(`[data-mode="${mode}"]`) as HTMLElement | null)?.focus();
  };
  return (
    <div role="radiogroup" aria-label={t("planView.mode")} className="grid gap-2 sm:grid-cols-2" onKeyDown={onKeyDown}>
      {MODES.map((mode) => (
        <div
          key={mode}
          role="radio"
          data-mode={mode}
          aria-checked={value === mode}
          aria-disabled={disabled}
          tabIndex={value === mode ? 0 : -1}
          className={`cursor-pointer space-y-1 rounded-md border p-3 ${value === mode ? "border-primary ring-1 ring-primary" : ""}`}
          onClick={() => !disabled && onChange(mode)}
        >
          <p className="flex items-center gap-2 text-sm font-medium">
            {t(`planView.mode_${mode}`)}
            <span className="rounded-full border px-2 text-xs">{t(`projectSetup.${mode}Badge`)}</span>
          </p>
          <p className="text-xs">{t(`projectSetup.${mode}Description`)}</p>
          <div aria-hidden className="flex gap-1">
            {(mode === "sprints" ? [1, 1, 1, 1] : [1, 2, 3]).map((width, index) => (
              <span key={index} className="h-2 rounded bg-primary/60" style={{ flexGrow: width }} />
            ))}
          </div>
          <p className="text-xs text-muted-foreground">{t(`projectSetup.${mode}Example`)}</p>
        </div>
      ))}
    </div>
  );
}

/** The project's technical choices: each with its value, where it was found, and why it differs from that. */
export function ChoiceList({
  choices,
  advice,
  disabled,
  onChange,
}: {
  choices: TechnicalChoice[];
  advice: TechnicalAdvice | null;
  disabled?: boolean;
  onChange(choices: TechnicalChoice[]): void;
}) {
  const t = useTranslate();
  const change = (index: number, patch: Partial<TechnicalChoice>) =>
    onChange(choices.map((choice, at) => (at === index ? { ...choice, ...patch } : choice)));
  return (
    <ul className="space-y-3">
      {choices.map((choice, index) => (
        <li key={index} className="space-y-1 rounded-md border p-2" data-testid={`setup-choice-${index}`}>
          <Input
            aria-label={t("projectSetup.choiceField")}
            value={choice.field}
            maxLength={200}
            disabled={disabled}
            onChange={(event) => change(index, { field: event.target.value })}
          />
          <Input
            aria-label={t("projectSetup.choiceValue")}
            value={choice.value}
            maxLength={500}
            disabled={disabled}
            onChange={(event) => change(index, { value: event.target.value })}
          />
          {choice.origin === "analysis" ? (
            <p className="text-xs text-muted-foreground">
              {t("projectSetup.source")} “{choice.evidence}”
            </p>
          ) : null}
          {needsOverrideReason(choice) ? (
            <Textarea
              aria-label={t("projectSetup.overrideReason")}
              value={choice.overrideReason}
              maxLength={1000}
              rows={2}
              disabled={disabled}
              onChange={(event) => change(index, { overrideReason: event.target.value })}
            />
          ) : null}
          <Button
            size="sm"
            variant="ghost"
            disabled={disabled}
            onClick={() => onChange(choices.filter((_, at) => at !== index))}
          >
            {t("projectSetup.removeChoice")}
          </Button>
        </li>
      ))}
      {advice?.suggestions.map((suggestion) => (
        <li key={suggestion.field} className="space-y-1 rounded-md border border-dashed p-2 text-sm">
          <p className="font-medium">
            {suggestion.field}: {suggestion.value}
          </p>
          <p className="text-xs">{suggestion.reason}</p>
          {suggestion.alternatives ? (
            <p className="text-xs text-muted-foreground">
              {t("projectSetup.alternatives")}: {suggestion.alternatives}
            </p>
          ) : null}
          <Button
            size="sm"
            variant="outline"
            disabled={disabled}
            onClick={() => onChange(applySuggestion(choices, suggestion))}
          >
            {t("projectSetup.applySuggestion")}
          </Button>
        </li>
      ))}
      <li>
        <AddChoice
          disabled={disabled}
          onAdd={(field) =>
            onChange([
              ...choices,
              { field, value: "", origin: "user", evidence: "", originalValue: "", overrideReason: "" },
            ])
          }
        />
      </li>
    </ul>
  );
}

function AddChoice({ disabled, onAdd }: { disabled?: boolean; onAdd(field: string): void }) {
  const t = useTranslate();
  const [field, setField] = useState("");
  return (
    <form
      className="flex gap-2"
      onSubmit={(event) => {
        event.preventDefault();
        if (!field.trim()) return;
        onAdd(field.trim());
        setField("");
      }}
    >
      <Input
        aria-label={t("projectSetup.newChoice")}
        placeholder={t("projectSetup.newChoice")}
        value={field}
        maxLength={200}
        disabled={disabled}
        onChange={(event) => setField(event.target.value)}
      />
      <Button type="submit" size="sm" variant="outline" disabled={disabled || !field.trim()}>
        {t("projectSetup.addChoice")}
      </Button>
    </form>
  );
}
