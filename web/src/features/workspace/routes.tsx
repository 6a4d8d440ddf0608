import { Suspense } from "react";
import { Navigate, Route } from "react-router";
import { isDesktopApp } from "@/platform/shell/desktop";
import { BackupSection } from "@/features/account-backup";
import {
  AccountSettingsPage,
  ColumnsSection,
  GamesSection,
  McpSection,
  SkillsSection,
  TagsSection,
} from "@/features/account-settings";
import { AgentSettingsPage } from "@/features/agent-setup";
import { BoardWindow } from "@/features/board";
import {
  MediaSection,
  PersonalSection,
  PersonalSkillsSection,
  ProfilePage,
  RunnerGrantsSection,
  SecuritySection,
} from "@/features/profile";
import { ArchivePage, CalendarPage, MyTasksPage, StatsPage } from "@/features/planning";
import { ProjectChatPage } from "@/features/project-chat";
import { IdeasPage } from "@/features/creative-table";
import { MemoryGraphPage } from "@/features/memory-graph";
import { ProjectPageShell } from "@/features/projects";
import { ProjectMembersPage } from "@/features/project-members";
import { TaskDetailPage } from "@/features/task-detail";
import { CompactTaskWidget } from "@/features/task-widget";
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
import { TeamAdminPage, useMemberPermissions } from "@/features/team-admin";
import { WorkspaceLayout } from "./components/WorkspaceLayout";
import { WorkspaceProviders } from "./components/WorkspaceProviders";

const PROJECT_TABS = ["", "/analysis", "/plan", "/resources", "/overview", "/gantt"];

const ProjectGitPage = preloadableLazy(() =>
  import("./components/ProjectGitPage").then((module) => module.ProjectGitPage),
);

/** Starts the code of the workspace's pages, each loaded when first shown otherwise. */
export function preloadWorkspacePages(): void {
  for (const page of [
    ProjectPageShell,
    ProjectGitPage,
    TaskDetailPage,
    ProjectMembersPage,
    ProjectChatPage,
    StatsPage,
    MyTasksPage,
    ArchivePage,
    CalendarPage,
    TeamAdminPage,
    ProfilePage,
    PersonalSection,
    MediaSection,
    SecuritySection,
    RunnerGrantsSection,
    PersonalSkillsSection,
    AgentSettingsPage,
    AccountSettingsPage,
    ColumnsSection,
    TagsSection,
    GamesSection,
    BackupSection,
    SkillsSection,
    McpSection,
  ])
    void page.preload();
}
function BoardWindowRoute() {
  if (!isDesktopApp()) return <Navigate to="/kanban" replace />;
  return (
    <BoardWindow
      renderProjectBoard={(projectId) => (
        <Suspense fallback={null}>
          <ProjectPageShell projectId={projectId} view="project" />
        </Suspense>
      )}
    />
  );
}

function ProfileFrame() {
  const { canManageAccount } = useMemberPermissions();
  return <ProfilePage mayOpenAccountSettings={canManageAccount} />;
}

/** The signed-in paths: the board window and every page inside the workspace layout. */
export const workspaceRoutes = (
  <Route element={<WorkspaceProviders />}>
    <Route path="/board-window" element={<BoardWindowRoute />} />
    <Route path="/task-widget" element={<CompactTaskWidget />} />
    <Route element={<WorkspaceLayout />}>
      <Route path="/dashboard" element={null} />
      <Route path="/stats" element={<StatsPage />} />
      <Route path="/calendar" element={<CalendarPage />} />
      <Route path="/my-tasks" element={<MyTasksPage />} />
      <Route path="/tobbin-activity" element={<MemoryGraphPage />} />
      <Route path="/ideas" element={<IdeasPage />} />
      <Route path="/archive" element={<ArchivePage />} />
      <Route path="/gantt" element={null} />
      <Route path="/kanban" element={null} />
      {PROJECT_TABS.map((tab) => (
        <Route key={tab} path={"/projects/:id" + tab} element={null} />
      ))}
      <Route path="/projects/:id/git" element={<ProjectGitPage />} />
      <Route path="/projects/:id/tasks/:taskId" element={<TaskDetailPage />} />
      <Route path="/projects/:id/members" element={<ProjectMembersPage />} />
      <Route path="/projects/:id/chat" element={<ProjectChatPage />} />
      <Route path="/code/settings" element={<Navigate to="/account/settings/agents" replace />} />
      <Route path="/users" element={<TeamAdminPage />} />
      <Route path="/profile" element={<ProfileFrame />}>
        <Route index element={<PersonalSection />} />
        <Route path="media" element={<MediaSection />} />
        <Route path="security" element={<SecuritySection />} />
        <Route path="runners" element={<RunnerGrantsSection />} />
        <Route path="skills" element={<PersonalSkillsSection />} />
        <Route path="agents" element={<AgentSettingsPage />} />
      </Route>
      <Route path="/account/settings" element={<AccountSettingsPage />}>
        <Route index element={null} />
        <Route path="columns" element={<ColumnsSection />} />
        <Route path="tags" element={<TagsSection />} />
        <Route path="games" element={<GamesSection />} />
        <Route path="backup" element={<BackupSection />} />
        <Route path="skills" element={<SkillsSection />} />
        <Route path="mcp" element={<McpSection />} />
        <Route path="agents" element={<AgentSettingsPage />} />
        <Route path="*" element={null} />
      </Route>
    </Route>
  </Route>
);
