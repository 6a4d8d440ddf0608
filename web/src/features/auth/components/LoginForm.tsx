import { ArrowRight, Lock, Mail } from "lucide-react";
import { Link, useLocation } from "react-router";
import { useAuth } from "./AuthProvider";
import { useTranslate } from "@/platform/i18n/locale";
import { openExternalUrl } from "@/platform/shell/desktopCommands";
import { Button } from "@/ui/kit/Button";
import { ErrorAlert, FormHeading, Spinner } from "./FormParts";
import { IconInputField } from "./IconInputField";
import { useSchemaForm } from "@/ui/form/schemaForm";
import { signInSchema } from "../model/schemas";
import { vendorRegistrationUrl } from "../model/vendorRegistrationUrl";

export function LoginForm({ onForgotPassword }: { onForgotPassword?: () => void }) {
  const t = useTranslate();
  const { login, error } = useAuth();
  const { search } = useLocation();
  const { field, submitting, handleSubmit } = useSchemaForm(signInSchema, { email: "", password: "" });

  const submit = handleSubmit(async ({ email, password }) => {
    try {
      await login(email, password);
    } catch {
      // The context keeps the translated error; the alert above shows it.
    }
  });

  const forgot = onForgotPassword ? (
    <Button type="button" variant="link" size="sm" className="h-auto p-0" onClick={onForgotPassword}>
      {t("auth.forgotPassword")}
    </Button>
  ) : (
    <Link to="/forgot-password" className="text-sm text-primary hover:underline">
      {t("auth.forgotPassword")}
    </Link>
  );

  return (
    <section>
      <FormHeading
        icon={<Lock className="size-5" aria-hidden />}
        title={t("auth.loginTitle")}
        subtitle={t("auth.loginSubtitle")}
      />
      <ErrorAlert message={error} />
      <form noValidate onSubmit={(event) => void submit(event)} className="flex flex-col gap-4">
        <IconInputField
          id="email"
          type="email"
          autoComplete="email"
          label={t("common.email")}
          placeholder={t("auth.emailPlaceholder")}
          icon={Mail}
          {...field("email")}
        />
        <IconInputField
          id="password"
          type="password"
          autoComplete="current-password"
          label={t("common.password")}
          placeholder="••••••••"
          icon={Lock}
          labelAside={forgot}
          {...field("password")}
        />
        <Button type="submit" size="lg" disabled={submitting}>
          {submitting ? <Spinner /> : null}
          {t("auth.loginTitle")}
          {submitting ? null : <ArrowRight aria-hidden />}
        </Button>
      </form>
      <p className="mt-6 text-center text-sm text-muted-foreground">
        {t("auth.noAccount")} <RegisterLink search={search} />
      </p>
    </section>
  );
}

function RegisterLink({ search }: { search: string }) {
  const t = useTranslate();
  const vendor = vendorRegistrationUrl(search);
  if (!vendor) {
    return (
      <Link to={{ pathname: "/register", search }} className="font-medium text-primary hover:underline">
        {t("auth.registerLink")}
      </Link>
    );
  }
  return (
    <a
      href={vendor}
      target="_blank"
      rel="noopener noreferrer"
      className="font-medium text-primary hover:underline"
      onClick={(event) => {
        event.preventDefault();
        openExternalUrl(vendor).catch((failure: unknown) => console.error("Apertura del link non riuscita:", failure));
      }}
    >
      {t("auth.registerLink")}
    </a>
  );
}
