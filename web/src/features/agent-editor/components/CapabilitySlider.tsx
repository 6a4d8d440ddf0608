import { useTranslate } from "@/platform/i18n/locale";
import { levelLabelKey } from "../model/capabilityPresets";

/** One behaviour score: its label and description, the value and its level, read out as "<value>/<max> — <level>". */
export function CapabilitySlider({
  parameter,
  value,
  max = 100,
  onChange,
}: {
  parameter: string;
  value: number;
  max?: number;
  onChange(value: number): void;
}) {
  const t = useTranslate();
  const id = `capability-${parameter}`;
  const level = t(levelLabelKey(parameter, value));
  const description = t(`capabilities.${parameter}.description`);
  return (
    <div className="flex flex-col gap-1" title={description}>
      <div className="flex items-baseline justify-between gap-2 text-sm">
        <label htmlFor={id} className="font-medium">
          {t(`capabilities.${parameter}.label`)}
        </label>
        <span className="text-xs text-muted-foreground">
          {value} · {level}
        </span>
      </div>
      <input
        id={id}
        type="range"
        min={0}
        max={max}
        step={1}
        value={value}
        aria-valuetext={`${value}/${max} — ${level}`}
        onChange={(event) => onChange(Number(event.target.value))}
      />
      <p className="text-xs text-muted-foreground">{description}</p>
    </div>
  );
}
