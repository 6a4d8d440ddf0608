// The user's own card on the floor: their most recent projects and a new task,
// created in the chosen project's queue column and assigned to them.
import { useEffect, useState } from "react";
import { Link } from "react-router";
import { X } from "lucide-react";
import { useNewTaskAuthor, useNewTaskDialog } from "@/features/new-task";
import { useProjects } from "@/features/projects-store";
import { loadAccountColumns } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import type { Rect } from "@/ui/layout/placePopover";
import { Button } from "@/ui/kit";
import { usePlacedPopover } from "./usePlacedPopover";

const ESTIMATED_CARD = { width: 300, height: 320 };
const RECENT_PROJECTS = 5;

/** The key of the account's queue column, or null until it is read (or when there is none). */
function useQueueColumn(accountId: string) {
  const [column, setColumn] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    loadAccountColumns(accountId).then(
      (columns) => live && setColumn(columns.find((entry) => entry.agent_role === "queue")?.key ?? null),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [accountId]);
  return column;
}

export function SelfCard({
  accountId,
  anchor,
  container,
  onClose,
}: {
  accountId: string;
  anchor: Rect;
  container: { width: number; height: number };
  onClose: () => void;
}) {
  const t = useTranslate();
  const { projects } = useProjects();
  const recent = projects.slice(0, RECENT_PROJECTS);
  const { ref, place } = usePlacedPopover(anchor, ESTIMATED_CARD, container, recent.length);
  const queue = useQueueColumn(accountId);
  const me = useNewTaskAuthor();
  const newTask = useNewTaskDialog({
    accountId,
    me,
    projects: projects.map((project) => ({ id: project.id, name: project.name })),
    failureKey: "users.officeAgentTaskFailed",
    onCreated: () => toast.success(t("users.officeAgentTaskCreated")),
  });

  return (
    <section
      ref={ref}
      className="pointer-events-auto absolute z-30 w-72 rounded-xl bg-white p-3 text-slate-800 shadow-xl"
      style={{ left: place.x, top: place.y }}
      data-testid="office-self-card"
      aria-label={t("users.officeSelfCard")}
    >
      <header className="mb-2 flex items-center justify-between">
        <h2 className="text-sm font-semibold">{t("users.officeSelfCard")}</h2>
        <button type="button" aria-label={t("users.officeCloseCard")} onClick={onClose}>
          <X className="h-4 w-4" />
        </button>
      </header>
      <ul className="mb-3 space-y-1 text-sm">
        {recent.map((project) => (
          <li key={project.id}>
            <Link className="text-sky-700 underline" to={`/projects/${project.id}`}>
              {project.name}
            </Link>
          </li>
        ))}
      </ul>
      <Button
        size="sm"
        disabled={!recent.length || !queue}
        onClick={() => newTask.openNewTask({ projectId: recent[0]?.id ?? null, column: queue })}
      >
        {t("users.officeAgentNewTask")}
      </Button>
      {newTask.dialog}
    </section>
  );
}
