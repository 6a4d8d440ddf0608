import { useTranslate } from "@/platform/i18n/locale";
import type { KanbanTask } from "../model/boardTasks";
import { checklistCounts } from "../model/checklist";

/** The checklist's state on a card; a click opens the verification, never the card. */
export function ChecklistControl({
  task,
  canVerify,
  onOpen,
}: {
  task: KanbanTask;
  canVerify: boolean;
  onOpen(): void;
}) {
  const t = useTranslate();
  const { checked, total } = checklistCounts(task.review_checklist ?? []);
  const counts = t("checklist.counts", { checked, total });
  const all = checked === total;
  const label = canVerify ? (all ? t("checklist.reviewVerify") : t("checklist.openVerify")) : t("checklist.view");
  return (
    <div className="mt-2 flex items-center gap-2 text-xs" onPointerDown={(event) => event.stopPropagation()}>
      {all ? (
        <span className="rounded border border-emerald-600 px-1.5 py-0.5 font-semibold uppercase text-emerald-700">
          {task.human_review_approved_by ? t("checklist.approvedManually") : t("checklist.verified")}
        </span>
      ) : null}
      <button
        type="button"
        className="rounded border px-2 py-0.5 hover:bg-accent"
        onClick={(event) => {
          event.stopPropagation();
          onOpen();
        }}
        onDoubleClick={(event) => event.stopPropagation()}
      >
        {label} {counts}
      </button>
    </div>
  );
}
