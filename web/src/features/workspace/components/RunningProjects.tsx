import { useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { AgentAvatarImage, UserAvatarImage } from "@/features/avatars";
import { bringTearOffBoardForward } from "@/features/board";
import { toast } from "@/features/toasts";
import type { ProjectRunState } from "@/features/agent-runtime";
import { ProjectMark, projectPagePath } from "@/features/projects";
import { useTranslate } from "@/platform/i18n/locale";
import { SimpleTooltip } from "@/ui/kit/Tooltip";
import type { RunningPerson } from "../model/runningPeople";
import { useRunningProjectAppearances, type ProjectAppearance } from "../model/runningTasks";
import { useRunningTaskPeople } from "../model/useRunningTaskPeople";
import { RunningTasksList } from "./RunningTasksList";

const SHOWN_AVATARS = 3;

/** One button per project whose agents are running here, naming who works on it. */
export function RunningProjects() {
  const { busy, people } = useRunningTaskPeople();
  const appearances = useRunningProjectAppearances(busy.map((project) => project.projectId));
  if (busy.length === 0) return null;
  return (
    <div className="flex items-center gap-1" data-testid="running-projects">
      {busy.map((project) => (
        <RunningProjectButton
          key={project.projectId}
          project={project}
          appearance={appearances.get(project.projectId) ?? null}
          people={people.get(project.projectId) ?? []}
        />
      ))}
    </div>
  );
}

function PersonFace({ person }: { person: RunningPerson }) {
  const Face = person.kind === "agent" ? AgentAvatarImage : UserAvatarImage;
  return <Face avatar={person.avatar} name={person.name} className="size-5 text-[9px]" />;
}

function RunningProjectButton({
  project,
  appearance,
  people,
}: {
  project: ProjectRunState;
  appearance: ProjectAppearance | null;
  people: RunningPerson[];
}) {
  const t = useTranslate();
  const navigate = useNavigate();
  const { user, currentAccount, switchAccount } = useAuth();
  const label = project.projectName.trim() || t("common.project");
  const names = people.map((person) => person.name);
  const aria = names.length
    ? t("workspace.runningWithPeople", { project: label, names: names.join(", ") })
    : t("workspace.runningSolo", { project: label });
  const open = async () => {
    try {
      const accountId = project.accountId ?? currentAccount?.id ?? null;
      if (await bringTearOffBoardForward({ userId: user?.id ?? null, accountId }, project.projectId)) return;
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
      className="max-w-sm"
      content={
        <div className="flex flex-col gap-1.5 text-xs">
          <span className="font-medium">{t("workspace.runningSolo", { project: label })}</span>
          {people.length ? (
            <span className="flex items-center gap-1">
              {people.slice(0, SHOWN_AVATARS).map((person) => (
                <PersonFace key={person.key} person={person} />
              ))}
              {rest > 0 ? <span>+{rest}</span> : null}
              <span className="ml-1">{names.join(", ")}</span>
            </span>
          ) : null}
          <RunningTasksList projectId={project.projectId} taskIds={project.runningTaskIds} />
        </div>
      }
    >
      <button
        type="button"
        aria-label={aria}
        className="relative inline-flex size-10 items-center justify-center rounded-lg hover:bg-accent"
        onClick={() => void open()}
      >
        <ProjectMark icon={appearance?.icon} logoPath={appearance?.logo_path} className="size-5" />
        <span aria-hidden className="absolute right-1 top-1 size-2 animate-pulse rounded-full bg-green-500" />
      </button>
    </SimpleTooltip>
  );
}
