import { useEffect, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { toast } from "sonner";
import type { MyAccount } from "../api";
import { useAuth } from "./AuthProvider";
import { useTranslate } from "@/platform/i18n/locale";
import { loginPathWithRedirect, registerPathWithRedirect } from "@/platform/navigation/safeAppPath";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/kit/blocks";
import { FullScreenSpinner } from "./FormParts";

// One acceptance per user and token while it runs, so that a re-mounted
// page joins the running one instead of accepting twice.
const acceptancesInFlight = new Map<string, Promise<MyAccount>>();

function acceptOnce(key: string, accept: () => Promise<MyAccount>): Promise<MyAccount> {
  const running = acceptancesInFlight.get(key);
  if (running) return running;
  const started = accept().finally(() => acceptancesInFlight.delete(key));
  acceptancesInFlight.set(key, started);
  return started;
}

function invitationPath(token: string): string {
  return "/accept-invite?token=" + encodeURIComponent(token);
}

export function AcceptInvitePage() {
  const t = useTranslate();
  const navigate = useNavigate();
  const { search } = useLocation();
  const { loading, user, acceptInvite, logout } = useAuth();
  const token = (new URLSearchParams(search).get("token") ?? "").trim();
  const invalidText = t("users.inviteInvalidExpired");
  const [error, setError] = useState<string | null>(token ? null : invalidText);
  const [accepting, setAccepting] = useState(false);
  const userId = user?.id ?? null;

  useEffect(() => {
    if (loading) return;
    if (!token) return setError(invalidText);
    if (!userId) {
      // A desktop window cannot show the registration page: it signs in instead, keeping the token.
      const toSignIn = isDesktopApp() ? loginPathWithRedirect : registerPathWithRedirect;
      navigate(toSignIn(invitationPath(token)), { replace: true });
      return;
    }
    let current = true;
    setAccepting(true);
    acceptOnce(`${userId}:${token}`, () => acceptInvite(token)).then(
      () => {
        if (!current) return;
        toast.success(t("users.inviteAccepted"));
        navigate("/dashboard", { replace: true });
      },
      (failure: unknown) => {
        if (!current) return;
        const message = failure instanceof Error && failure.message ? failure.message : invalidText;
        setError(message);
        setAccepting(false);
        toast.error(message);
      },
    );
    return () => {
      current = false;
    };
    // acceptInvite changes identity with the context; the acceptance belongs to user and token only.
  }, [loading, userId, token]);

  if (loading || (userId && accepting)) return <FullScreenSpinner label={t("users.acceptingInvite")} />;
  if (!error) return null;

  const invalid = error === invalidText;
  const switchUser = async () => {
    await logout();
    navigate(loginPathWithRedirect(invitationPath(token)), { replace: true });
  };
  return (
    <main className="mx-auto flex min-h-dvh max-w-md flex-col justify-center px-6">
      <Card role="alert">
        <CardHeader>
          <CardTitle>{t(invalid ? "users.inviteInvalid" : "users.inviteAcceptFailed")}</CardTitle>
          <CardDescription>{invalid ? t("users.inviteInvalidBody") : error}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-wrap gap-3">
          {userId && token ? (
            <Button variant="outline" onClick={() => void switchUser()}>
              {t("users.inviteSwitchUser")}
            </Button>
          ) : null}
          <Button onClick={() => navigate("/dashboard", { replace: true })}>{t("users.goToDashboard")}</Button>
        </CardContent>
      </Card>
    </main>
  );
}
