/** A row of `task_activity_events`, as the activity list reads it. */
export interface ActivityEvent {
  id: string;
  event_type: string;
  actor_user_id: string | null;
  before_data: ActivityData | null;
  after_data: ActivityData | null;
  created_at: string;
}

export interface ActivityData {
  column_id?: string | null;
  project_id?: string | null;
  status?: string | null;
  start_date?: string | null;
  end_date?: string | null;
  user_id?: string | null;
  decision?: string | null;
}

/** Names the text needs: people, column titles, project names. */
export interface ActivityNames {
  person(userId: string | null | undefined): string | undefined;
  columnTitle(key: string | null | undefined): string | undefined;
  projectName(projectId: string | null | undefined): string | undefined;
}

/** A translation key with its values; the caller translates it. */
export interface ActivityText {
  key: string;
  params: Record<string, string>;
}

const MISSING = "—";

/**
 * The line an activity event shows. An assignee removed is told as such;
 * an event type this version does not know reads as a plain change rather
 * than as something it is not.
 */
export function activityEventText(event: ActivityEvent, names: ActivityNames, memberText: string): ActivityText {
  const actor = names.person(event.actor_user_id) ?? memberText;
  const before = event.before_data ?? {};
  const after = event.after_data ?? {};
  const title = (key: string | null | undefined) => (key ? (names.columnTitle(key) ?? key) : MISSING);
  switch (event.event_type) {
    case "review_completed":
      return {
        key: after.decision === "manual" ? "activity.reviewApprovedManuallyBy" : "activity.reviewCompletedBy",
        params: { actor },
      };
    case "created":
      return { key: "activity.createdBy", params: { actor } };
    case "executed":
      return { key: "activity.executedBy", params: { actor } };
    case "column_moved":
      return { key: "activity.movedBy", params: { actor, from: title(before.column_id), to: title(after.column_id) } };
    case "project_moved": {
      const from = names.projectName(before.project_id);
      const to = names.projectName(after.project_id);
      return from && to
        ? { key: "activity.transferredBy", params: { actor, from, to } }
        : { key: "activity.transferredOther", params: { actor } };
    }
    case "status_changed":
      return { key: "activity.status", params: { from: title(before.status), to: title(after.status) } };
    case "dates_changed":
      return {
        key: "activity.dates",
        params: {
          beforeStart: before.start_date || MISSING,
          beforeEnd: before.end_date || MISSING,
          afterStart: after.start_date || MISSING,
          afterEnd: after.end_date || MISSING,
        },
      };
    case "assignee_added":
      return {
        key: "activity.assignedTo",
        params: { name: personName(names, after.user_id ?? before.user_id, memberText) },
      };
    case "assignee_removed":
      return {
        key: "activity.unassigned",
        params: { name: personName(names, after.user_id ?? before.user_id, memberText) },
      };
    default:
      return { key: "activity.changedBy", params: { actor } };
  }
}

function personName(names: ActivityNames, userId: string | null | undefined, memberText: string): string {
  return names.person(userId) ?? memberText;
}
