import { useState, type FormEvent } from "react";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { Button } from "@/ui/kit/Button";
import { Alert, AlertDescription, Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/kit/blocks";
import { Input, Label } from "@/ui/kit/fields";

/** The first problem of a new password and its confirmation, with the field it belongs to. */
export function newPasswordProblem(
  password: string,
  confirmation: string,
): { field: "password" | "confirm"; text: string } | null {
  if (password.length < 8) return { field: "password", text: translate("validation.passwordMin") };
  if (password !== confirmation) return { field: "confirm", text: translate("validation.passwordMismatch") };
  return null;
}

/** Changing the password of the signed-in user. */
export function SecuritySection() {
  const t = useTranslate();
  const { updatePassword, error } = useAuth();
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [problem, setProblem] = useState<ReturnType<typeof newPasswordProblem>>(null);
  const [failed, setFailed] = useState(false);
  const [saving, setSaving] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const found = newPasswordProblem(password, confirmation);
    setProblem(found);
    if (found) return;
    setSaving(true);
    setFailed(false);
    try {
      await updatePassword(password);
      setPassword("");
      setConfirmation("");
      toast.success(t("auth.resetSuccess"));
    } catch {
      setFailed(true);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("profile.securityTitle")}</CardTitle>
        <CardDescription>{t("profile.securityBody")}</CardDescription>
      </CardHeader>
      <CardContent>
        <form className="flex max-w-md flex-col gap-4" onSubmit={(event) => void submit(event)}>
          {failed && error ? (
            <Alert variant="destructive">
              <AlertDescription>{error}</AlertDescription>
            </Alert>
          ) : null}
          <PasswordField
            id="profile-new-password"
            label={t("auth.newPassword")}
            value={password}
            onChange={setPassword}
            problem={problem?.field === "password" ? problem.text : null}
          />
          <PasswordField
            id="profile-confirm-password"
            label={t("profile.confirmNewPassword")}
            value={confirmation}
            onChange={setConfirmation}
            problem={problem?.field === "confirm" ? problem.text : null}
          />
          <div>
            <Button type="submit" disabled={saving}>
              {t("auth.resetCta")}
            </Button>
          </div>
        </form>
      </CardContent>
    </Card>
  );
}

function PasswordField(props: {
  id: string;
  label: string;
  value: string;
  problem: string | null;
  onChange(value: string): void;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={props.id}>{props.label}</Label>
      <Input
        id={props.id}
        type="password"
        autoComplete="new-password"
        placeholder="••••••••"
        value={props.value}
        aria-invalid={props.problem ? true : undefined}
        onChange={(event) => props.onChange(event.target.value)}
      />
      {props.problem ? <p className="text-sm text-destructive">{props.problem}</p> : null}
    </div>
  );
}
