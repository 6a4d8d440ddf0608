import { Navigate, Route } from "react-router";
import { AcceptInvitePage } from "./components/AcceptInvitePage";
import { ForgotPasswordPage } from "./components/ForgotPasswordPage";
import { OnboardingGuard, PublicGuard } from "./components/Guards";
import { LoginPage } from "./components/LoginPage";
import { OnboardingPage } from "./components/OnboardingPage";
import { RegisterPage } from "./components/RegisterPage";
import { ResetPasswordPage } from "./components/ResetPasswordPage";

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
