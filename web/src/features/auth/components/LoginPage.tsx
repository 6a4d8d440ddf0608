import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { AuthLayout } from "./AuthLayout";
import { LoginForm } from "./LoginForm";
import { PasswordRecoveryForm } from "./PasswordRecoveryForm";

export function LoginPage() {
  const t = useTranslate();
  const [recovering, setRecovering] = useState(false);
  return (
    <AuthLayout title={t("auth.pageLoginTitle")} description={t("auth.pageLoginBody")} brandHeadline>
      {recovering ? (
        <PasswordRecoveryForm onBack={() => setRecovering(false)} />
      ) : (
        <LoginForm onForgotPassword={() => setRecovering(true)} />
      )}
    </AuthLayout>
  );
}
