import { TASK_COLORS } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";

/** The nine palette swatches, a free colour picker and the value in upper case. */
export function ColorChoice({
  value,
  onChange,
  label,
}: {
  value: string;
  onChange(color: string): void;
  label: string;
}) {
  const t = useTranslate();
  return (
    <fieldset className="flex flex-col gap-1">
      <legend className="text-sm font-medium">{label}</legend>
      <div className="flex flex-wrap items-center gap-1.5">
        {TASK_COLORS.map((color) => (
          <button
            key={color}
            type="button"
            aria-label={color.toUpperCase()}
            aria-pressed={value.toLowerCase() === color}
            className={mergeClassNames(
              "size-6 rounded-full border-2 border-transparent",
              value.toLowerCase() === color && "border-[#26314e]",
            )}
            style={{ backgroundColor: color }}
            onClick={() => onChange(color)}
          />
        ))}
        <input
          type="color"
          aria-label={t("account.customColor")}
          value={value}
          onChange={(event) => onChange(event.target.value)}
          className="size-7 cursor-pointer rounded border-0 bg-transparent p-0"
        />
        <span className="font-mono text-xs text-muted-foreground">{value.toUpperCase()}</span>
      </div>
    </fieldset>
  );
}
