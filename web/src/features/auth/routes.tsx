import { Navigate, Route } from "react-router";
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
import { OnboardingGuard, PublicGuard } from "./components/Guards";

// The pages load when first shown, or before the first render when the
// window opens on one of them (`prepareAuthPath`).
const LoginPage = preloadableLazy(() => import("./components/LoginPage").then((module) => module.LoginPage));
const RegisterPage = preloadableLazy(() => import("./components/RegisterPage").then((module) => module.RegisterPage));
const ForgotPasswordPage = preloadableLazy(() =>
  import("./components/ForgotPasswordPage").then((module) => module.ForgotPasswordPage),
);
const ResetPasswordPage = preloadableLazy(() =>
  import("./components/ResetPasswordPage").then((module) => module.ResetPasswordPage),
);
const OnboardingPage = preloadableLazy(() =>
  import("./components/OnboardingPage").then((module) => module.OnboardingPage),
);
const AcceptInvitePage = preloadableLazy(() =>
  import("./components/AcceptInvitePage").then((module) => module.AcceptInvitePage),
);

const PAGES_BY_PATH: Record<string, { preload(): Promise<void> }> = {
  "/": LoginPage,
  "/login": LoginPage,
  "/register": RegisterPage,
  "/forgot-password": ForgotPasswordPage,
  "/reset-password": ResetPasswordPage,
  "/onboarding": OnboardingPage,
  "/accept-invite": AcceptInvitePage,
};

/** Loads the code of the sign-in page a window opens on, so its first render is not held back. */
export async function prepareAuthPath(pathname: string): Promise<void> {
  await PAGES_BY_PATH[pathname]?.preload();
}

/** The sign-in, recovery, onboarding and invitation paths, each behind its guard. */
export const authRoutes = (
  <>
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
  </>
);
