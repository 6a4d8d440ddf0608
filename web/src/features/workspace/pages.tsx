import { Suspense } from "react";
import { Navigate } from "react-router";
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
import { ProjectPageShell } from "@/features/projects";
import { ProjectMembersPage } from "@/features/project-members";
import { TaskDetailPage } from "@/features/task-detail";
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
import { TeamAdminPage, useMemberPermissions } from "@/features/team-admin";

export {
  AccountSettingsPage,
  AgentSettingsPage,
  ArchivePage,
  BackupSection,
  CalendarPage,
  ColumnsSection,
  GamesSection,
  McpSection,
  MediaSection,
  MyTasksPage,
  PersonalSection,
  PersonalSkillsSection,
  ProjectChatPage,
  ProjectMembersPage,
  RunnerGrantsSection,
  SecuritySection,
  SkillsSection,
  StatsPage,
  TagsSection,
  TaskDetailPage,
  TeamAdminPage,
};
export { CompactTaskWidget } from "@/features/task-widget";
export { IdeasPage } from "@/features/creative-table";
export { MemoryGraphPage } from "@/features/memory-graph";

export const ProjectGitPage = preloadableLazy(() =>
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

export function BoardWindowRoute() {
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

export function ProfileFrame() {
  const { canManageAccount } = useMemberPermissions();
  return <ProfilePage mayOpenAccountSettings={canManageAccount} />;
}
