import { Navigate, Outlet, Route, Routes } from "react-router";
import { AcceptInvitePage } from "@/pages/AcceptInvitePage";
import { ForgotPasswordPage } from "@/pages/ForgotPasswordPage";
import { LoginPage } from "@/pages/LoginPage";
import { OnboardingPage } from "@/pages/OnboardingPage";
import { RegisterPage } from "@/pages/RegisterPage";
import { ResetPasswordPage } from "@/pages/ResetPasswordPage";
import { isDesktopApp } from "@/shell/desktop";
import { WorkspaceLayout } from "@/workspace/WorkspaceLayout";
import { ProfileHomePage } from "@/workspace/ProfileHomePage";
import { UsersPage } from "@/workspace/UsersPage";
import { OnboardingGuard, PublicGuard, WorkspaceGuard } from "./Guards";
import { PlaceholderPage } from "./PlaceholderPage";

const PROJECT_TABS = ["", "/analysis", "/plan", "/resources", "/overview", "/gantt"];
const PROFILE_SECTIONS = ["media", "runners", "skills", "security", "agents"];
const ACCOUNT_SETTINGS_SECTIONS = ["columns", "games", "skills", "agents", "tags", "mcp", "backup"];

function BoardWindowRoute() {
  return isDesktopApp() ? <PlaceholderPage titleKey="nav.boardWindow" /> : <Navigate to="/kanban" replace />;
}

/** Every path of the web UI, its guard and its layout. */
export function AppRoutes() {
  return (
    <Routes>
      <Route element={<PublicGuard />}>
        <Route path="/" element={<Navigate to="/login" replace />} />
        <Route path="/login" element={<LoginPage />} />
        <Route path="/register" element={<RegisterPage />} />
        <Route path="/forgot-password" element={<ForgotPasswordPage />} />
      </Route>
      <Route path="/reset-password" element={<ResetPasswordPage />} />
      <Route element={<OnboardingGuard />}>
        <Route path="/onboarding" element={<OnboardingPage />} />
      </Route>
      <Route path="/accept-invite" element={<AcceptInvitePage />} />
      <Route element={<WorkspaceGuard />}>
        <Route path="/board-window" element={<BoardWindowRoute />} />
        <Route element={<WorkspaceLayout />}>
          <Route path="/dashboard" element={null} />
          <Route path="/stats" element={<PlaceholderPage titleKey="nav.stats" />} />
          <Route path="/calendar" element={<PlaceholderPage titleKey="calendar.heading" />} />
          <Route path="/my-tasks" element={<PlaceholderPage titleKey="nav.myTasks" />} />
          <Route path="/tobbin-activity" element={<PlaceholderPage titleKey="nav.tobbinActivity" />} />
          <Route path="/ideas" element={<PlaceholderPage titleKey="nav.ideas" />} />
          <Route path="/archive" element={<PlaceholderPage titleKey="nav.archive" />} />
          <Route path="/gantt" element={null} />
          <Route path="/kanban" element={null} />
          {PROJECT_TABS.map((tab) => (
            <Route key={tab} path={"/projects/:id" + tab} element={null} />
          ))}
          <Route path="/code/settings" element={<Navigate to="/account/settings/agents" replace />} />
          <Route path="/users" element={<UsersPage />} />
          <Route path="/profile" element={<Outlet />}>
            <Route index element={<ProfileHomePage />} />
            {PROFILE_SECTIONS.map((section) => (
              <Route key={section} path={section} element={<PlaceholderPage titleKey={`nav.profile_${section}`} />} />
            ))}
          </Route>
          <Route path="/account/settings" element={<Outlet />}>
            <Route index element={<Navigate to="columns" replace />} />
            {ACCOUNT_SETTINGS_SECTIONS.map((section) => (
              <Route key={section} path={section} element={<PlaceholderPage titleKey={`nav.accountSettings_${section}`} />} />
            ))}
          </Route>
        </Route>
      </Route>
      <Route path="*" element={<Navigate to="/login" replace />} />
    </Routes>
  );
}
