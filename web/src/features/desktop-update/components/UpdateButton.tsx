import { RefreshCw } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { useDesktopUpdate } from "../model/useDesktopUpdate";

/** The header's offer of a newer version of the desktop application; nothing while there is none. */
export function UpdateButton({ iconOnly = false }: { iconOnly?: boolean }) {
  const t = useTranslate();
  const { update, installKind, installing, startUpdate } = useDesktopUpdate();
  if (!update) return null;
  const available = t("desktop.versionAvailable", { version: update.version });
  const title = installKind === "package" ? `${available}. ${t("desktop.updateByPackageManager")}` : available;
  const label = installing ? t("common.updating") : t("desktop.updateButton");
  return (
    <Button
      type="button"
      size={iconOnly ? "icon" : "sm"}
      variant="default"
      title={title}
      aria-label={iconOnly ? `${label}: ${available}` : undefined}
      disabled={installing}
      onClick={() => void startUpdate()}
    >
      <RefreshCw aria-hidden className={mergeClassNames("size-4", installing ? "animate-spin" : undefined)} />
      {iconOnly ? null : <span>{label}</span>}
    </Button>
  );
}
