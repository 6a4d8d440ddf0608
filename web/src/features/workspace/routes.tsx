import { Suspense } from "react";
import { createRoutesFromElements, matchRoutes, Navigate, Route } from "react-router";
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { getCurrentLocale } from "@/platform/i18n/translator";
import { preloadableFrom } from "@/ui/lazy/preloadableFrom";
import { PageLoadingFallback } from "@/ui/layout/BootScreen";

// The paths stand here; what they draw comes with the workspace's code and texts, which
// a window loads before its first render when it opens on one of them
// (`prepareWorkspacePath`) and ahead of need otherwise (`preloadWorkspace`).
const workspace = preloadableFrom(async () => {
  const [code] = await Promise.all([import("./signedInWorkspace"), loadPageTexts(getCurrentLocale())]);
  return code;
});
export const preloadWorkspace = workspace.preload;

const WorkspaceProviders = workspace.component("WorkspaceProviders");
const WorkspaceLayout = workspace.component("WorkspaceLayout");
const BoardWindowRoute = workspace.component("BoardWindowRoute");
const CompactTaskWidget = workspace.component("CompactTaskWidget");
const StatsPage = workspace.component("StatsPage");
const CalendarPage = workspace.component("CalendarPage");
const MyTasksPage = workspace.component("MyTasksPage");
const MemoryGraphPage = workspace.component("MemoryGraphPage");
const IdeasPage = workspace.component("IdeasPage");
const ArchivePage = workspace.component("ArchivePage");
const ProjectGitPage = workspace.component("ProjectGitPage");
const TaskDetailPage = workspace.component("TaskDetailPage");
const ProjectMembersPage = workspace.component("ProjectMembersPage");
const ProjectChatPage = workspace.component("ProjectChatPage");
const TeamAdminPage = workspace.component("TeamAdminPage");
const ProfileFrame = workspace.component("ProfileFrame");
const PersonalSection = workspace.component("PersonalSection");
const MediaSection = workspace.component("MediaSection");
const SecuritySection = workspace.component("SecuritySection");
const RunnerGrantsSection = workspace.component("RunnerGrantsSection");
const PersonalSkillsSection = workspace.component("PersonalSkillsSection");
const AgentSettingsPage = workspace.component("AgentSettingsPage");
const AccountSettingsPage = workspace.component("AccountSettingsPage");
const ColumnsSection = workspace.component("ColumnsSection");
const TagsSection = workspace.component("TagsSection");
const GamesSection = workspace.component("GamesSection");
const BackupSection = workspace.component("BackupSection");
const SkillsSection = workspace.component("SkillsSection");
const McpSection = workspace.component("McpSection");

const PROJECT_TABS = ["", "/analysis", "/plan", "/resources", "/overview", "/gantt"];

/** The workspace's frame, with the boot screen while its code is still on its way. */
function WorkspaceFrame() {
  return (
    <Suspense fallback={<PageLoadingFallback />}>
      <WorkspaceProviders />
    </Suspense>
  );
}

/** The signed-in paths: the board window and every page inside the workspace layout. */
export const workspaceRoutes = (
  <Route element={<WorkspaceFrame />}>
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

const WORKSPACE_ROUTE_OBJECTS = createRoutesFromElements(workspaceRoutes);

/** Whether a path is one of the workspace's. */
export function isWorkspacePath(pathname: string): boolean {
  return matchRoutes(WORKSPACE_ROUTE_OBJECTS, pathname) !== null;
}
