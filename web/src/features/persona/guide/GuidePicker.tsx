// The chat's guide picker: which guide to run, on which project and task.
import { useEffect, useState } from "react";
import { toast } from "@/features/toasts";
import { backendClient } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { useMediaQuery } from "@/ui/useMediaQuery";
import { useAccountProjects } from "../chat/ContextPicker";
import { availableGuides, GUIDE_KINDS, GUIDES, type GuideKind, type GuideRequest } from "./guides";
import { raiseTobbinGuide } from "./raiseGuide";

// The project pages need the desktop application or a desktop-wide window.
const PROJECT_VIEW_QUERY = "(min-width: 600px)";

export type GuidePickerProps = {
  accountId: string;
  /** The chat's project, chosen first. */
  projectId: string | null;
  /** The guide started: the picker and the panel go away. */
  onStarted(): void;
  onClose(): void;
};

type TaskName = { id: string; name: string };

function useProjectTasks(projectId: string): TaskName[] {
  const [tasks, setTasks] = useState<TaskName[]>([]);
  useEffect(() => {
    setTasks([]);
    if (!projectId) return;
    let live = true;
    void backendClient
      .from("tasks")
      .select("id, name")
      .eq("project_id", projectId)
      .order("task_number")
      .then(({ data }) => live && setTasks((data ?? []) as TaskName[]));
    return () => {
      live = false;
    };
  }, [projectId]);
  return tasks;
}

export function GuidePicker({ accountId, projectId: scopeProject, onStarted, onClose }: GuidePickerProps) {
  const t = useTranslate();
  const wide = useMediaQuery(PROJECT_VIEW_QUERY);
  const projectView = isDesktopApp() || wide;
  const projects = useAccountProjects(accountId);
  const [projectId, setProjectId] = useState(scopeProject ?? "");
  const [taskId, setTaskId] = useState("");
  const tasks = useProjectTasks(projectId);
  const offered = availableGuides({
    projectView,
    projectKnown: projects.some((project) => project.id === projectId),
    taskKnown: tasks.some((task) => task.id === taskId),
  });
  const start = (kind: GuideKind) => {
    const request: GuideRequest =
      kind === "project"
        ? { kind, accountId }
        : kind === "task"
          ? { kind, accountId, projectId }
          : { kind, accountId, projectId, taskId };
    raiseTobbinGuide(request).then(onStarted, () => toast.error(t("tobbin.guideError")));
  };
  return (
    <section
      role="dialog"
      aria-label={t("tobbin.guideTitle")}
      className="absolute inset-x-2 bottom-2 z-20 space-y-2 rounded-lg border bg-background p-3 text-sm shadow-lg"
      data-no-window-drag
      onKeyDown={(event) => {
        if (event.key !== "Escape") return;
        event.stopPropagation();
        onClose();
      }}
    >
      <div className="flex items-center gap-2">
        <h3 className="flex-1 font-semibold">{t("tobbin.guideTitle")}</h3>
        <button type="button" aria-label={t("common.close")} className="rounded px-2 hover:bg-accent" onClick={onClose}>
          ×
        </button>
      </div>
      <p className="text-muted-foreground">{t("tobbin.guideIntro")}</p>
      {!projectView && <p className="text-xs text-muted-foreground">{t("tobbin.guideDesktop")}</p>}
      <select
        aria-label={t("tobbin.chooseProject")}
        className="w-full rounded border bg-background px-1 py-1"
        value={projectId}
        onChange={(event) => {
          setProjectId(event.target.value);
          setTaskId("");
        }}
      >
        <option value="">{t("tobbin.chooseProject")}</option>
        {projects.map((project) => (
          <option key={project.id} value={project.id}>
            {project.name}
          </option>
        ))}
      </select>
      <select
        aria-label={t("tobbin.chooseTask")}
        className="w-full rounded border bg-background px-1 py-1 disabled:opacity-50"
        value={taskId}
        disabled={!projectId}
        onChange={(event) => setTaskId(event.target.value)}
      >
        <option value="">{t("tobbin.chooseTask")}</option>
        {tasks.map((task) => (
          <option key={task.id} value={task.id}>
            {task.name}
          </option>
        ))}
      </select>
      <ul className="grid gap-1">
        {GUIDE_KINDS.map((kind) => (
          <li key={kind}>
            <button
              type="button"
              className="w-full rounded-md border px-2 py-1 text-left hover:bg-accent disabled:opacity-50"
              disabled={!offered[kind]}
              onClick={() => start(kind)}
            >
              <span className="block font-medium">{t(GUIDES[kind].title)}</span>
              <span className="block text-xs text-muted-foreground">
                {t("tobbin.steps", { count: GUIDES[kind].steps.length })}
              </span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
