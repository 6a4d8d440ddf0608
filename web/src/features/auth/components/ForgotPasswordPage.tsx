import { useTranslate } from "@/platform/i18n/locale";
import { AuthLayout } from "./AuthLayout";
import { PasswordRecoveryForm } from "./PasswordRecoveryForm";

export function ForgotPasswordPage() {
  const t = useTranslate();
  return (
    <AuthLayout title={t("auth.recoverPageTitle")} description={t("auth.recoverPageBody")}>
      <PasswordRecoveryForm />
    </AuthLayout>
  );
}
