import type { ReactNode } from "react";
import { Link } from "react-router";
import { useAuth } from "@/features/auth";
import { AgentAvatarImage, UserAvatarImage } from "@/features/avatars";
import { ProjectAutonomySettings } from "@/features/autopilot";
import { ProjectMemoryPanel } from "@/features/project-memory";
import type { ProjectMember } from "@/features/projects-store";
import { useLocale, useTranslate } from "@/platform/i18n/locale";
import { Button, Card } from "@/ui/kit";
import { useAccountAgentList } from "../hooks/useAccountAgentList";
import type { BoardWindowView } from "../hooks/useBoardWindowView";
import { useProjectOverview } from "../hooks/useProjectOverview";
import type { OverviewRow, ProjectOverview } from "../model/overview";
import { ProjectLoader } from "./ProjectLoader";
import { ProjectMark } from "./ProjectMark";

export interface ProjectOverviewPageProps {
  projectId: string;
  projectName: string;
  icon: string | null;
  logoPath: string | null;
  description: string | null;
  gitEnabled: boolean;
  members: readonly ProjectMember[];
  ownerIds: readonly string[];
  onOpenDescription(): void;
  onOpenMembers(): void;
  /** Opens a task in place; without it a task's link navigates to the task. */
  onOpenTask?(taskId: string): void;
  /** Where the window keeps its own address (a tear-off board window), the page follows every link itself. */
  localNavigation?: LocalNavigation;
}

export type LocalNavigation = Pick<BoardWindowView, "select" | "openTask" | "openPlanPhase">;

type LinkClick = { button: number; metaKey: boolean; ctrlKey: boolean; shiftKey: boolean; altKey: boolean };

function isModifiedClick(event: LinkClick): boolean {
  return event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey;
}

/**
 * A link of the overview. With `local` every click, modified or not, is the
 * page's own (the window keeps its address); else a plain click runs
 * `inPlace` when given, and a modified click keeps the link's navigation.
 */
function OverviewLink(props: {
  to: string;
  local?: () => void;
  inPlace?: () => void;
  className: string;
  children: ReactNode;
}) {
  const { local, inPlace } = props;
  return (
    <Link
      className={props.className}
      to={props.to}
      onClick={(event) => {
        const handler = local ?? (isModifiedClick(event) ? undefined : inPlace);
        if (!handler) return;
        event.preventDefault();
        handler();
      }}
      onAuxClick={(event) => {
        if (!local || event.button !== 1) return;
        event.preventDefault();
        local();
      }}
    >
      {props.children}
    </Link>
  );
}

/** A local year-month-day date as day and short month, read at noon so no time zone moves it. */
function useShortDate() {
  const { locale } = useLocale();
  return (day: string) =>
    day
      ? new Date(day + "T12:00:00").toLocaleDateString(locale, {
          day: "numeric",
          month: "short",
        })
      : "—";
}

/** Where the project stands: figures, deadlines, what needs attention and who works on it. */
export function ProjectOverviewPage(props: ProjectOverviewPageProps) {
  const t = useTranslate();
  const data = useProjectOverview(props.projectId);
  const { user, currentAccount } = useAuth();
  const shortDate = useShortDate();

  if (data.loading) return <ProjectLoader projectName={props.projectName} />;
  if (data.error)
    return (
      <div className="flex flex-col items-start gap-2 p-6" role="alert">
        <p className="text-sm text-destructive">{data.error}</p>
        <Button size="sm" variant="outline" onClick={() => void data.retry()}>
          {t("projectOverview.retry")}
        </Button>
      </div>
    );

  const { overview } = data;
  const next = overview.upcoming[0];
  const colorOf = (row: OverviewRow) =>
    overview.distribution.find((entry) => entry.id === row.boardColumn)?.color ?? "#94a3b8";
  const plan = overview.plan;
  const taskHref = (row: OverviewRow) => data.taskLink(row.id, row.planPhaseKey);
  const { onOpenTask, localNavigation: local } = props;
  // Plan items without a live board task open the plan, never a task in place.
  const openInPlace = (row: OverviewRow) => (row.planPhaseKey || !onOpenTask ? undefined : () => onOpenTask(row.id));
  const openLocally = (row: OverviewRow) => {
    if (!local) return undefined;
    const phaseKey = row.planPhaseKey;
    return phaseKey ? () => local.openPlanPhase(phaseKey) : () => local.openTask(row.id);
  };
  const openWork = local ? () => local.select(data.workView) : undefined;

  return (
    <div className="flex flex-col gap-4 overflow-y-auto p-4" data-testid="project-overview">
      <header className="flex flex-wrap items-center gap-3">
        <ProjectMark icon={props.icon} logoPath={props.logoPath} className="size-10" />
        <div className="flex-1">
          <p className="text-xs uppercase tracking-wide text-muted-foreground">{t("projectOverview.eyebrow")}</p>
          <h2 className="text-xl font-semibold">{props.projectName}</h2>
          <p className="text-sm text-muted-foreground">{t("projectOverview.subtitle")}</p>
        </div>
        <span
          data-testid="overview-status"
          className={
            "rounded-full px-3 py-1 text-xs font-medium " +
            (data.status === "monitor" ? "bg-amber-100 text-amber-900" : "bg-emerald-100 text-emerald-900")
          }
        >
          {t("projectOverview." + data.status)}
        </span>
        <TeamButton members={props.members} onClick={props.onOpenMembers} />
      </header>

      {plan ? (
        <p className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground" data-testid="overview-plan-line">
          <span>
            {t("projectOverview.planLine", { version: plan.version })} · {t(planStatusKey(plan.status))}
          </span>
          <OverviewLink className="text-primary hover:underline" to={data.workHref} local={openWork}>
            {t("projectOverview.openPlan")}
          </OverviewLink>
        </p>
      ) : null}

      <div className="grid grid-cols-2 gap-3 md:grid-cols-5" data-testid="overview-figures">
        <Figure
          title={t("projectOverview.progress")}
          value={overview.progress + "%"}
          detail={t("projectOverview.progressDetail", { done: overview.completed, total: overview.total })}
        >
          {plan ? (
            <progress
              className="h-1.5 w-full"
              max={100}
              value={overview.progress}
              aria-label={t("projectOverview.planProgressLabel")}
            />
          ) : null}
        </Figure>
        <Figure
          title={t("projectOverview.inProgress")}
          value={overview.inProgress}
          detail={t("projectOverview.inProgressDetail")}
        />
        <Figure
          title={t("projectOverview.blocked")}
          value={overview.blocked}
          detail={t("projectOverview.blockedDetail")}
        />
        <Figure
          title={t("projectOverview.awaitingApproval")}
          value={overview.awaitingApproval}
          detail={t("projectOverview.awaitingApprovalDetail")}
        />
        <Figure
          title={t("projectOverview.nextDeadline")}
          value={next ? shortDate(next.end_date) : "—"}
          detail={next ? next.name : t("projectOverview.noDeadline")}
        />
      </div>

      {user && currentAccount ? (
        <ProjectAutonomySettings accountId={currentAccount.id} userId={user.id} projectId={props.projectId} />
      ) : null}

      <Card className="flex flex-col gap-2 p-4">
        <h3 className="font-semibold">{t("projectOverview.briefTitle")}</h3>
        <p className="whitespace-pre-wrap text-sm">{props.description?.trim() || t("projectOverview.noDescription")}</p>
        <div className="flex items-center gap-2">
          {props.gitEnabled ? (
            <span className="rounded bg-secondary px-2 py-0.5 text-xs">{t("projectOverview.gitActive")}</span>
          ) : null}
          <Button size="sm" variant="link" onClick={props.onOpenDescription}>
            {t("projectOverview.readDescription")}
          </Button>
        </div>
      </Card>

      <Card className="flex flex-col gap-3 p-4">
        <div className="flex items-center justify-between">
          <h3 className="font-semibold">{t("projectOverview.whereTitle")}</h3>
          <OverviewLink className="text-sm text-primary hover:underline" to={data.workHref} local={openWork}>
            {t(plan ? "projectOverview.openPlan" : "projectOverview.openBoard")}
          </OverviewLink>
        </div>
        <Distribution overview={overview} />
        <h4 className="text-sm font-medium">{t("projectOverview.upcomingTitle")}</h4>
        <p className="text-xs text-muted-foreground">
          {t(plan ? "projectOverview.upcomingHintPlan" : "projectOverview.upcomingHint")}
        </p>
        {overview.upcoming.length === 0 ? (
          <p className="text-sm text-muted-foreground">{t("projectOverview.noUpcoming")}</p>
        ) : (
          <ul className="flex flex-col gap-1" data-testid="overview-upcoming">
            {overview.upcoming.slice(0, 4).map((row) => (
              <li key={row.id}>
                <OverviewLink
                  className="flex items-center gap-2 text-sm hover:underline"
                  to={taskHref(row)}
                  local={openLocally(row)}
                  inPlace={openInPlace(row)}
                >
                  <span className="size-2 rounded-full" style={{ backgroundColor: colorOf(row) }} aria-hidden />
                  <span className="flex-1">{row.name}</span>
                  <span className="text-muted-foreground">{shortDate(row.end_date)}</span>
                </OverviewLink>
              </li>
            ))}
          </ul>
        )}
      </Card>

      <ProjectMemoryPanel projectId={props.projectId} isOwner={user ? props.ownerIds.includes(user.id) : false} />

      <Card className="flex flex-col gap-2 p-4">
        <h3 className="font-semibold">{t("projectOverview.attentionTitle")}</h3>
        <p className="text-xs text-muted-foreground">
          {t(plan ? "projectOverview.attentionCountPlan" : "projectOverview.attentionCount", {
            count: overview.attention.length,
          })}
        </p>
        {overview.attention.length === 0 ? (
          <p className="text-sm text-muted-foreground">
            {t(plan ? "projectOverview.noAttentionPlan" : "projectOverview.noAttention")}
          </p>
        ) : (
          <ul className="flex flex-col gap-1" data-testid="overview-attention">
            {overview.attention.map((row) => (
              <li key={row.id}>
                <OverviewLink
                  className="text-sm hover:underline"
                  to={taskHref(row)}
                  local={openLocally(row)}
                  inPlace={openInPlace(row)}
                >
                  {row.task_number ? `#${row.task_number} ` : ""}
                  {row.name}
                  <span className="text-muted-foreground">
                    {" "}
                    {row.detail || overview.distribution.find((entry) => entry.id === row.boardColumn)?.title || ""}
                    {row.end_date ? " · " + shortDate(row.end_date) : ""}
                  </span>
                </OverviewLink>
              </li>
            ))}
          </ul>
        )}
      </Card>

      <TeamCard
        overview={overview}
        members={props.members}
        ownerIds={props.ownerIds}
        onOpenMembers={props.onOpenMembers}
      />
    </div>
  );
}

/** The text of each plan status; a superseded plan waits for a new approval. */
const PLAN_STATUS_TEXTS: Readonly<Record<string, string>> = {
  draft: "projectPlan.draft",
  approved: "projectPlan.approved",
  active: "projectPlan.active",
  ready: "projectPlan.ready",
  completed: "projectPlan.completed",
  superseded: "projectPlan.suspended",
};

function planStatusKey(status: string): string {
  return PLAN_STATUS_TEXTS[status] ?? status;
}

function Figure(props: { title: string; value: string | number; detail: string; children?: ReactNode }) {
  return (
    <Card className="flex flex-col gap-1 p-3" data-testid="overview-figure">
      <span className="text-xs text-muted-foreground">{props.title}</span>
      <span className="text-2xl font-semibold tabular-nums">{props.value}</span>
      {props.children}
      <span className="truncate text-xs text-muted-foreground">{props.detail}</span>
    </Card>
  );
}

function Distribution({ overview }: { overview: ProjectOverview }) {
  const t = useTranslate();
  if (overview.total === 0) return <p className="text-sm text-muted-foreground">{t("projectOverview.noTasks")}</p>;
  const shown = overview.distribution.filter((entry) => entry.count > 0);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex h-3 overflow-hidden rounded-full bg-muted" aria-hidden>
        {shown.map((entry) => (
          <span
            key={entry.id}
            style={{ width: `${(entry.count / overview.total) * 100}%`, backgroundColor: entry.color }}
          />
        ))}
      </div>
      <ul className="flex flex-wrap gap-3 text-xs" data-testid="overview-distribution">
        {shown.map((entry) => (
          <li key={entry.id} className="flex items-center gap-1">
            <span className="size-2 rounded-full" style={{ backgroundColor: entry.color }} aria-hidden />
            {entry.title} {entry.count}
          </li>
        ))}
      </ul>
    </div>
  );
}

function memberName(member: ProjectMember): string {
  return member.full_name?.trim() || member.email;
}

/** The project's people and the agents of its tasks, each with the open tasks assigned to them. */
function TeamCard({
  overview,
  members,
  ownerIds,
  onOpenMembers,
}: {
  overview: ProjectOverview;
  members: readonly ProjectMember[];
  ownerIds: readonly string[];
  onOpenMembers(): void;
}) {
  const t = useTranslate();
  const agents = useAccountAgentList();
  const agentById = new Map(agents.map((agent) => [agent.id, agent]));
  return (
    <Card className="flex flex-col gap-2 p-4">
      <h3 className="font-semibold">{t("projectOverview.teamTitle")}</h3>
      <ul className="flex flex-col gap-1" data-testid="overview-team">
        {members.map((member) => (
          <li key={member.id} className="flex items-center gap-2 text-sm">
            <UserAvatarImage avatar={member.avatar} name={memberName(member)} className="size-6 text-xs" />
            <span className="flex-1">{memberName(member)}</span>
            <span className="text-xs text-muted-foreground">
              {t(ownerIds.includes(member.id) ? "projectOverview.owner" : "projectOverview.collaborator")}
            </span>
            <span className="w-8 text-right tabular-nums">{overview.userWorkload[member.id] ?? 0}</span>
          </li>
        ))}
        {overview.agents.map((id) => {
          const agent = agentById.get(id);
          const name = agent?.name || id;
          return (
            <li key={id} className="flex items-center gap-2 text-sm">
              <AgentAvatarImage avatar={agent?.avatar} name={name} className="size-6 text-xs" />
              <span className="flex-1">{name}</span>
              <span className="text-xs text-muted-foreground">{t("projectOverview.aiAgent")}</span>
              <span className="w-8 text-right tabular-nums">{overview.agentWorkload[id] ?? 0}</span>
            </li>
          );
        })}
      </ul>
      <p className="text-xs text-muted-foreground">{t("projectOverview.teamHint")}</p>
      <Button size="sm" variant="outline" className="self-start" onClick={onOpenMembers}>
        {t("projectOverview.manageTeam")}
      </Button>
    </Card>
  );
}

function TeamButton({ members, onClick }: { members: readonly ProjectMember[]; onClick(): void }) {
  const t = useTranslate();
  return (
    <Button variant="outline" size="sm" onClick={onClick} aria-label={t("projectOverview.manageTeam")}>
      <span className="flex -space-x-1">
        {members.slice(0, 3).map((member) => (
          <UserAvatarImage
            key={member.id}
            avatar={member.avatar}
            name={memberName(member)}
            className="size-6 border text-[10px]"
          />
        ))}
      </span>
      {members.length > 3 ? <span className="text-xs">+{members.length - 3}</span> : null}
    </Button>
  );
}
