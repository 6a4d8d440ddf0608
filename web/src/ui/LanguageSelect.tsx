import { OptionSelect } from "./kit/OptionSelect";
import { mergeClassNames } from "./mergeClassNames";
import { useLocale } from "@/platform/i18n/locale";
import { isSupportedLocale, LOCALE_NAMES, SUPPORTED_LOCALES } from "@/platform/i18n/locales";

export type LanguageSelectProps = {
  id?: string;
  className?: string;
  compact?: boolean;
  variant?: "default" | "onPrimary";
};

const OPTIONS = SUPPORTED_LOCALES.map((code) => ({ value: code, label: LOCALE_NAMES[code], lang: code }));

export function LanguageSelect({
  id = "language",
  className,
  compact = false,
  variant = "default",
}: LanguageSelectProps) {
  const { locale, setLocale, t } = useLocale();
  return (
    <label htmlFor={id} className={mergeClassNames("flex flex-col gap-1.5", className)}>
      <span className={compact ? "sr-only" : "block text-sm font-medium"}>{t("language.label")}</span>
      <OptionSelect
        id={id}
        aria-label={t("language.choose")}
        value={locale}
        options={OPTIONS}
        onValueChange={(value) => isSupportedLocale(value) && setLocale(value)}
        className={variant === "onPrimary" ? "border-white/30 bg-white/15 text-white hover:bg-white/25" : undefined}
      />
    </label>
  );
}
