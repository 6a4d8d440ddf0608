import { Construction } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";

/** A page whose feature is not available yet in this build: its title and a plain note. */
export function PlaceholderPage({ titleKey }: { titleKey: string }) {
  const t = useTranslate();
  return (
    <section className="flex flex-col gap-3 p-2" data-testid="placeholder-page">
      <h1 className="text-2xl font-semibold tracking-tight">{t(titleKey)}</h1>
      <p className="flex items-center gap-2 text-sm text-muted-foreground">
        <Construction className="size-4" aria-hidden />
        {t("nav.notAvailableYet")}
      </p>
    </section>
  );
}
