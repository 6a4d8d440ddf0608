import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";

/** An editor's submit (create or save) and, for an existing entry, delete; a new one may be cancelled. */
export function EditorActions({
  creating,
  saving,
  blank,
  onDelete,
  onCancel,
}: {
  creating: boolean;
  saving: boolean;
  blank: boolean;
  onDelete: (() => void) | null;
  onCancel?: () => void;
}) {
  const t = useTranslate();
  return (
    <div className="flex gap-2">
      <Button type="submit" disabled={saving || blank}>
        {t(creating ? "common.create" : "common.save")}
      </Button>
      {onDelete ? (
        <Button type="button" variant="destructive" disabled={saving} onClick={onDelete}>
          {t("common.delete")}
        </Button>
      ) : null}
      {creating && onCancel ? (
        <Button type="button" variant="outline" disabled={saving} onClick={onCancel}>
          {t("common.cancel")}
        </Button>
      ) : null}
    </div>
  );
}
