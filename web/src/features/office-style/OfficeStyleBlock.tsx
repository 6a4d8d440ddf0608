import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { OFFICE_STYLES } from "./officeStyle";
import { useOfficeStyle } from "./useOfficeStyle";

const STYLE_TEXT = { grid: "profile.officeStyleGrid", isometric: "profile.officeStyleIsometric" } as const;

/** The choice of how the office floor is drawn, saved for the user on every device. */
export function OfficeStyleBlock() {
  const t = useTranslate();
  const office = useOfficeStyle();
  return (
    <section className="flex flex-col gap-2" data-testid="office-style">
      <h2 className="text-sm font-semibold">{t("profile.officeStyle")}</h2>
      <div role="radiogroup" aria-label={t("profile.officeStyle")} className="flex gap-2">
        {OFFICE_STYLES.map((style) => (
          <button
            key={style}
            type="button"
            role="radio"
            aria-checked={office.style === style}
            disabled={office.style === null || office.saving}
            onClick={() => void office.save(style)}
            className={mergeClassNames(
              "rounded-lg border px-3 py-2 text-sm disabled:opacity-60",
              office.style === style ? "border-primary bg-primary/10 text-primary" : "border-border hover:bg-accent",
            )}
          >
            {t(STYLE_TEXT[style])}
          </button>
        ))}
      </div>
      {office.error ? (
        <p className="text-sm text-destructive" role="alert">
          {office.error}
        </p>
      ) : null}
    </section>
  );
}
