import { Monitor, Moon, Sun } from "lucide-react";
import { toast } from "sonner";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { setThemePreference, type ThemePreference } from "../themeController";
import { useThemePreference } from "../useTheme";

const CHOICES: Array<{ value: ThemePreference; icon: typeof Sun }> = [
  { value: "system", icon: Monitor },
  { value: "light", icon: Sun },
  { value: "dark", icon: Moon },
];

/** The colour theme of this device: system, light or dark. */
export function ThemeSelect({ className }: { className?: string }) {
  const t = useTranslate();
  const preference = useThemePreference();
  const choose = (value: ThemePreference) => {
    setThemePreference(value).catch(() => toast.error(t("errors.localSaveFailed")));
  };
  return (
    <fieldset className={mergeClassNames("flex flex-col gap-1.5", className)}>
      <legend className="mb-1.5 text-sm font-medium">{t("profile.colorTheme")}</legend>
      <div
        role="radiogroup"
        aria-label={t("profile.colorTheme")}
        className="inline-flex w-full rounded-lg border border-input bg-card p-1"
      >
        {CHOICES.map(({ value, icon: Icon }) => (
          <button
            key={value}
            type="button"
            role="radio"
            aria-checked={preference === value}
            data-theme-choice={value}
            onClick={() => choose(value)}
            className={mergeClassNames(
              "flex flex-1 items-center justify-center gap-1.5 rounded-md px-3 py-1.5 text-sm transition",
              preference === value
                ? "bg-primary text-primary-foreground shadow-sm"
                : "text-muted-foreground hover:bg-accent",
            )}
          >
            <Icon className="size-4" aria-hidden />
            {t(`profile.colorTheme_${value}`)}
          </button>
        ))}
      </div>
    </fieldset>
  );
}
