// The task draft a table's summary becomes, and the checks it passes before
// it is sent to the board.
import type { BrainstormingTaskDraft } from "../api/services";
import type { CreativeSummary } from "../turns/turnAnswer";

export const MAX_DRAFT_MATERIALS = 20;

/** The one draft of a summary's task, dated today; its materials only those the summary may still use. */
export function draftFromSummary(
  summary: CreativeSummary,
  allowedMaterialIds: ReadonlySet<string>,
  today: string,
  newId: () => string,
): BrainstormingTaskDraft | null {
  const task = summary.tasks[0];
  const materialIds = task?.material_ids.filter((id) => allowedMaterialIds.has(id)) ?? [];
  if (!task || materialIds.length === 0) return null;
  return {
    id: newId(),
    name: task.name,
    description: task.description,
    start_date: today,
    end_date: today,
    material_ids: materialIds,
    agent_ids: task.agent_ids,
  };
}

/** The translation key of the first fault of a draft, or null when it may be created. */
export function draftFault(draft: BrainstormingTaskDraft, onTable: ReadonlySet<string>): string | null {
  if (draft.description.length > 2000) return "creativeTable.summary.descriptionTooLong";
  const name = draft.name.trim();
  if (!name || name.length > 150 || !draft.start_date || !draft.end_date || draft.end_date < draft.start_date)
    return "creativeTable.summary.titleAndDates";
  if (draft.material_ids.length > MAX_DRAFT_MATERIALS) return "creativeTable.summary.tooManyMaterials";
  if (draft.material_ids.length === 0 || draft.material_ids.some((id) => !onTable.has(id)))
    return "creativeTable.text.linkAtLeastOneMaterialFromTheTableToEach";
  return null;
}
