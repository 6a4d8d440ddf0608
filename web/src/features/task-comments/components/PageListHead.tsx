import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";

/** Above a paged list: its load error (what was loaded stays) and the button for older entries. */
export function PageListHead({ state }: { state: { error: string | null; hasMore: boolean; loadOlder(): unknown } }) {
  const t = useTranslate();
  return (
    <>
      {state.error ? (
        <p role="alert" className="text-sm text-destructive">
          {state.error}
        </p>
      ) : null}
      {state.hasMore ? (
        <Button type="button" size="sm" variant="ghost" onClick={() => void state.loadOlder()}>
          {t("tasks.loadOlder")}
        </Button>
      ) : null}
    </>
  );
}
