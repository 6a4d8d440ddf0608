import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";

/** The call cameras window did not open: try again, or hang up. */
export function CallWindowFailedAlert({
  edge,
  onRetry,
  onHangUp,
}: {
  edge: "top" | "bottom";
  onRetry: () => void;
  onHangUp: () => void;
}) {
  const t = useTranslate();
  return (
    <div
      role="alert"
      className={mergeClassNames(
        "fixed left-1/2 z-50 flex -translate-x-1/2 items-center gap-3 rounded-lg border bg-popover px-4 py-2 shadow-lg",
        edge === "top" ? "top-3" : "bottom-3",
      )}
    >
      <span className="text-sm">{t("users.videoCallWindowFailed")}</span>
      <Button size="sm" variant="outline" onClick={onRetry}>
        {t("common.retry")}
      </Button>
      <Button size="sm" variant="destructive" onClick={onHangUp}>
        {t("users.videoCallHangup")}
      </Button>
    </div>
  );
}
