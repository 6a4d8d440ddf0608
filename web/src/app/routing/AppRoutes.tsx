import { Navigate, Route, Routes } from "react-router";
import { authRoutes, WorkspaceGuard } from "@/features/auth";
import { workspaceRoutes } from "@/features/workspace";

/** Every path of the web UI: each feature's routes, behind their guards. */
export function AppRoutes() {
  return (
    <Routes>
      {authRoutes}
      <Route element={<WorkspaceGuard />}>{workspaceRoutes}</Route>
      <Route path="*" element={<Navigate to="/login" replace />} />
    </Routes>
  );
}
