import { useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import type { ProjectRunState } from "@/features/agent-runtime";
import { projectPagePath } from "@/features/projects";
import { useTranslate } from "@/platform/i18n/locale";
import { InitialsAvatar } from "@/ui/InitialsAvatar";
import { SimpleTooltip } from "@/ui/kit/Tooltip";
import type { RunningPerson } from "../model/runningPeople";
import { useRunningTaskPeople } from "../model/useRunningTaskPeople";

const SHOWN_AVATARS = 3;

/** One button per project whose agents are running here, naming who works on it. */
export function RunningProjects() {
  const { busy, people } = useRunningTaskPeople();
  if (busy.length === 0) return null;
  return (
    <div className="flex items-center gap-1" data-testid="running-projects">
      {busy.map((project) => (
        <RunningProjectButton key={project.projectId} project={project} people={people.get(project.projectId) ?? []} />
      ))}
    </div>
  );
}

function RunningProjectButton({ project, people }: { project: ProjectRunState; people: RunningPerson[] }) {
  const t = useTranslate();
  const navigate = useNavigate();
  const { currentAccount, switchAccount } = useAuth();
  const label = project.projectName.trim() || t("common.project");
  const names = people.map((person) => person.name);
  const aria = names.length
    ? t("workspace.runningWithPeople", { project: label, names: names.join(", ") })
    : t("workspace.runningSolo", { project: label });
  const open = async () => {
    try {
      if (project.accountId && currentAccount && project.accountId !== currentAccount.id)
        await switchAccount(project.accountId);
      navigate(projectPagePath(project.projectId, "project"));
    } catch (failure) {
      toast.error((failure instanceof Error && failure.message.trim()) || t("errors.operationFailed"));
    }
  };
  const rest = people.length - SHOWN_AVATARS;
  return (
    <SimpleTooltip
      content={
        <div className="flex flex-col gap-1 text-xs">
          <span>{t("workspace.runningSolo", { project: label })}</span>
          <span className="flex items-center gap-1">
            {people.slice(0, SHOWN_AVATARS).map((person) => (
              <InitialsAvatar key={person.key} name={person.name} className="size-5 text-[9px]" />
            ))}
            {rest > 0 ? <span>+{rest}</span> : null}
          </span>
          {names.length ? <span>{names.join(", ")}</span> : null}
        </div>
      }
    >
      <button
        type="button"
        aria-label={aria}
        className="relative inline-flex size-10 items-center justify-center rounded-lg hover:bg-accent"
        onClick={() => void open()}
      >
        <InitialsAvatar name={label} className="size-7" />
        <span aria-hidden className="absolute right-1 top-1 size-2 animate-pulse rounded-full bg-green-500" />
      </button>
    </SimpleTooltip>
  );
}
