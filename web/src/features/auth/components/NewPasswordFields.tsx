import { Lock } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { IconInputField } from "./IconInputField";

type FieldBinding = { value: string; error?: string; onChange: (event: { target: { value: string } }) => void };

export type NewPasswordFieldsProps = {
  /** Element ids of the two inputs (the page's tests and password managers find them by id). */
  ids: { password: string; confirm: string };
  passwordLabel: string;
  password: FieldBinding;
  confirmPassword: FieldBinding;
};

/** A new password typed twice, with the rule it must follow: sign-up and password reset share it. */
export function NewPasswordFields({ ids, passwordLabel, password, confirmPassword }: NewPasswordFieldsProps) {
  const t = useTranslate();
  return (
    <>
      <IconInputField
        id={ids.password}
        type="password"
        autoComplete="new-password"
        label={passwordLabel}
        placeholder="••••••••"
        icon={Lock}
        {...password}
      />
      <IconInputField
        id={ids.confirm}
        type="password"
        autoComplete="new-password"
        label={t("auth.confirmPassword")}
        placeholder="••••••••"
        icon={Lock}
        {...confirmPassword}
      />
      <p className="text-xs text-muted-foreground">{t("auth.passwordHint")}</p>
    </>
  );
}
