import { KeyRound } from "lucide-react";
import { useEffect, useState } from "react";
import { Link, useNavigate } from "react-router";
import { toast } from "sonner";
import { useAuth } from "./AuthProvider";
import { forgetRecoverySession, isRecoverySessionOf } from "../recoveryLink";
import { backendClient } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/kit/blocks";
import { AuthLayout } from "./AuthLayout";
import { ErrorAlert, FormHeading, Spinner } from "./FormParts";
import { NewPasswordFields } from "./NewPasswordFields";
import { useSchemaForm } from "@/ui/form/schemaForm";
import { newPasswordSchema } from "../model/schemas";

type LinkState = "checking" | "valid" | "invalid";

/**
 * Only a session opened by a reset link may set a new password here: an
 * ordinary signed-in session would otherwise change it without the old one.
 */
function useRecoveryLink(): LinkState {
  const [state, setState] = useState<LinkState>("checking");
  useEffect(() => {
    let active = true;
    void backendClient.auth.getSession().then(({ data }) => {
      if (active) setState(isRecoverySessionOf(data.session?.user.id) ? "valid" : "invalid");
    });
    const { data } = backendClient.auth.onAuthStateChange((event, session) => {
      if (active && event === "PASSWORD_RECOVERY" && session) setState("valid");
    });
    return () => {
      active = false;
      data.subscription.unsubscribe();
    };
  }, []);
  return state;
}

export function ResetPasswordPage() {
  const t = useTranslate();
  const link = useRecoveryLink();
  return (
    <AuthLayout title={t("auth.resetPageTitle")} description={t("auth.resetPageBody")}>
      {link === "checking" ? (
        <div className="flex justify-center py-10">
          <Spinner label={t("common.loadingInProgress")} />
        </div>
      ) : link === "valid" ? (
        <NewPasswordForm />
      ) : (
        <InvalidLinkCard />
      )}
    </AuthLayout>
  );
}

function NewPasswordForm() {
  const t = useTranslate();
  const navigate = useNavigate();
  const { updatePassword, logout, error } = useAuth();
  const { field, submitting, handleSubmit } = useSchemaForm(newPasswordSchema, { password: "", confirmPassword: "" });

  const submit = handleSubmit(async ({ password }) => {
    try {
      await updatePassword(password);
      toast.success(t("auth.resetSuccess"));
      forgetRecoverySession();
      await logout();
      navigate("/login", { replace: true });
    } catch {
      // Shown from the context's error.
    }
  });

  return (
    <section>
      <FormHeading
        icon={<KeyRound className="size-5" aria-hidden />}
        title={t("auth.resetTitle")}
        subtitle={t("auth.resetSubtitle")}
      />
      <ErrorAlert message={error} />
      <form noValidate onSubmit={(event) => void submit(event)} className="flex flex-col gap-4">
        <NewPasswordFields
          ids={{ password: "new-password", confirm: "confirm-password" }}
          passwordLabel={t("auth.newPassword")}
          password={field("password")}
          confirmPassword={field("confirmPassword")}
        />
        <Button type="submit" size="lg" disabled={submitting}>
          {submitting ? <Spinner /> : null}
          {t("auth.savePassword")}
        </Button>
      </form>
    </section>
  );
}

function InvalidLinkCard() {
  const t = useTranslate();
  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("auth.invalidLink")}</CardTitle>
        <CardDescription>{t("auth.invalidLinkBody")}</CardDescription>
      </CardHeader>
      <CardContent>
        <Button asChild className="w-full">
          <Link to="/forgot-password">{t("auth.requestNewLink")}</Link>
        </Button>
      </CardContent>
    </Card>
  );
}
