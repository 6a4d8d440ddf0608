import { Navigate, Outlet, useLocation } from "react-router";
import { useAuth } from "./AuthProvider";
import { isDesktopApp } from "@/platform/shell/desktop";
import { PageLoadingFallback } from "@/ui/layout/BootScreen";
import {
  onboardingGuardDecision,
  publicGuardDecision,
  workspaceGuardDecision,
  type GuardDecision,
} from "../model/guardDecisions";

function Decided({ decision }: { decision: GuardDecision }) {
  if (decision.kind === "loading") return <PageLoadingFallback />;
  if (decision.kind === "redirect") return <Navigate to={decision.to} replace />;
  return <Outlet />;
}

export function PublicGuard() {
  const auth = useAuth();
  const { pathname, search } = useLocation();
  return <Decided decision={publicGuardDecision(auth, pathname, search, isDesktopApp())} />;
}

export function OnboardingGuard() {
  return <Decided decision={onboardingGuardDecision(useAuth())} />;
}

export function WorkspaceGuard() {
  return <Decided decision={workspaceGuardDecision(useAuth())} />;
}
