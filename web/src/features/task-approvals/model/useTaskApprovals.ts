import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { TASK_PREREVIEW_STARTED_EVENT, TASKS_CHANGED_EVENT } from "@/features/tasks";
import { listTaskApprovals, type ApprovalEntry } from "../api/approvalWrites";

const BADGE_TABLES = ["task_approval_states", "project_task_approval_policies", "project_members"] as const;

function inList(values: readonly string[]): string {
  return `in.(${values.join(",")})`;
}

/**
 * The approval badge state of each task that has one, read again when an
 * approval, pre-review, policy or member rule of these tasks' projects
 * changes. The channel listens to these projects only, so a window reloads
 * for its own account's approvals and no one else's.
 */
export function useTaskApprovals(
  tasks: ReadonlyArray<{ id: string; project_id: string }>,
): ReadonlyMap<string, ApprovalEntry> {
  const [entries, setEntries] = useState<ReadonlyMap<string, ApprovalEntry>>(new Map());
  const taskIds = useMemo(() => tasks.map((task) => task.id).sort(), [tasks]);
  const projectIds = useMemo(() => [...new Set(tasks.map((task) => task.project_id))].sort(), [tasks]);
  const idsKey = taskIds.join(",");
  const projectsKey = projectIds.join(",");
  const generation = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++generation.current;
    if (idsKey === "") return setEntries(new Map());
    try {
      const list = await listTaskApprovals(idsKey.split(","));
      if (mine === generation.current) setEntries(new Map(list.map((entry) => [entry.task_id, entry])));
    } catch {
      // A failed read keeps the badges shown; the next change reads again.
    }
  }, [idsKey]);

  useEffect(() => {
    void reload();
    const again = () => void reload();
    window.addEventListener(TASKS_CHANGED_EVENT, again);
    window.addEventListener(TASK_PREREVIEW_STARTED_EVENT, again);
    let channel = null as ReturnType<typeof backendClient.channel> | null;
    if (projectsKey !== "") {
      channel = createUniqueChannel("task-approval-badges", backendClient);
      for (const table of BADGE_TABLES) {
        channel.on(
          "postgres_changes",
          { event: "*", schema: "public", table, filter: `project_id=${inList(projectsKey.split(","))}` },
          again,
        );
      }
      subscribeCatchingUp(
        channel.on(
          "postgres_changes",
          { event: "*", schema: "public", table: "task_prereviews", filter: `task_id=${inList(idsKey.split(","))}` },
          again,
        ),
        again,
      );
    }
    return () => {
      generation.current++;
      window.removeEventListener(TASKS_CHANGED_EVENT, again);
      window.removeEventListener(TASK_PREREVIEW_STARTED_EVENT, again);
      if (channel) void backendClient.removeChannel(channel);
    };
  }, [idsKey, projectsKey, reload]);

  return entries;
}
