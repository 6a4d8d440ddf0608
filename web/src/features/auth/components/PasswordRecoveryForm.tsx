import { ArrowLeft, KeyRound, Mail } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";
import { toast } from "sonner";
import { useAuth } from "./AuthProvider";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Alert, AlertDescription } from "@/ui/kit/blocks";
import { ErrorAlert, FormHeading, Spinner } from "./FormParts";
import { IconInputField } from "./IconInputField";
import { useSchemaForm } from "@/ui/form/schemaForm";
import { recoverySchema } from "../model/schemas";

function BackToLogin({ onBack }: { onBack?: () => void }) {
  const t = useTranslate();
  const content = (
    <>
      <ArrowLeft aria-hidden />
      {t("auth.backToLogin")}
    </>
  );
  if (onBack) {
    return (
      <Button type="button" variant="ghost" onClick={onBack}>
        {content}
      </Button>
    );
  }
  return (
    <Button asChild variant="ghost">
      <Link to="/login">{content}</Link>
    </Button>
  );
}

export function PasswordRecoveryForm({ onBack }: { onBack?: () => void }) {
  const t = useTranslate();
  const { requestPasswordReset, error } = useAuth();
  const { field, submitting, handleSubmit } = useSchemaForm(recoverySchema, { email: "" });
  const [sentTo, setSentTo] = useState<string | null>(null);

  const submit = handleSubmit(async ({ email }) => {
    try {
      await requestPasswordReset(email);
      toast.success(t("auth.recoverSent"));
      setSentTo(email);
    } catch {
      // Shown from the context's error.
    }
  });

  return (
    <section>
      <FormHeading
        icon={<KeyRound className="size-5" aria-hidden />}
        title={t("auth.recoverTitle")}
        subtitle={t("auth.recoverSubtitle")}
      />
      {sentTo ? (
        <div className="flex flex-col gap-4">
          <Alert data-testid="recover-sent">
            <AlertDescription>{t("auth.recoverIfExists", { email: sentTo })}</AlertDescription>
          </Alert>
          <BackToLogin onBack={onBack} />
        </div>
      ) : (
        <>
          <ErrorAlert message={error} />
          <form noValidate onSubmit={(event) => void submit(event)} className="flex flex-col gap-4">
            <IconInputField
              id="recovery-email"
              type="email"
              autoComplete="email"
              label={t("common.email")}
              placeholder={t("auth.emailPlaceholder")}
              icon={Mail}
              {...field("email")}
            />
            <Button type="submit" size="lg" disabled={submitting}>
              {submitting ? <Spinner /> : null}
              {t("auth.recoverCta")}
            </Button>
          </form>
          <footer className="mt-4 flex justify-center">
            <BackToLogin onBack={onBack} />
          </footer>
        </>
      )}
    </section>
  );
}
