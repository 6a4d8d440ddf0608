import { ExternalLink, Mail, UserPlus } from "lucide-react";
import { useState } from "react";
import { Link, useLocation } from "react-router";
import { appLinkTo } from "../appLinks";
import { getCurrentLocale } from "@/platform/i18n/translator";
import { backendClient } from "@/platform/backend";
import { authErrorText } from "../model/authErrorText";
import { useTranslate } from "@/platform/i18n/locale";
import { safeAppPath } from "@/platform/navigation/safeAppPath";
import { Button } from "@/ui/kit/Button";
import { Alert, AlertDescription, Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/kit/blocks";
import { AuthLayout, REGISTRATION_HIGHLIGHTS } from "./AuthLayout";
import { ErrorAlert, FormHeading, Spinner } from "./FormParts";
import { IconInputField } from "./IconInputField";
import { NewPasswordFields } from "./NewPasswordFields";
import { useSchemaForm } from "@/ui/form/schemaForm";
import { signUpSchema } from "../model/schemas";
import { vendorRegistrationUrl } from "../model/vendorRegistrationUrl";

export function RegisterPage() {
  const t = useTranslate();
  const { search } = useLocation();
  const vendor = vendorRegistrationUrl(search);
  return (
    <AuthLayout
      title={t("auth.registerPageTitle")}
      description={t("auth.registerPageBody")}
      highlights={REGISTRATION_HIGHLIGHTS}
    >
      {vendor ? <VendorRegistrationCard address={vendor} /> : <SignUpForm search={search} />}
      <p className="mt-6 text-center text-sm text-muted-foreground">
        {t("auth.hasAccount")}{" "}
        <Link to={{ pathname: "/login", search }} className="font-medium text-primary hover:underline">
          {t("common.login")}
        </Link>
      </p>
    </AuthLayout>
  );
}

function VendorRegistrationCard({ address }: { address: string }) {
  const t = useTranslate();
  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("auth.registerTitle")}</CardTitle>
        <CardDescription>{t("auth.registerOnSiteBody")}</CardDescription>
      </CardHeader>
      <CardContent>
        <Button asChild size="lg" className="w-full">
          <a href={address} target="_blank" rel="noopener noreferrer">
            {t("auth.registerOnSite")}
            <ExternalLink aria-hidden />
          </a>
        </Button>
      </CardContent>
    </Card>
  );
}

/** Registration in the application itself, for a backend that has no vendor site in front of it. */
function SignUpForm({ search }: { search: string }) {
  const t = useTranslate();
  const { field, submitting, handleSubmit } = useSchemaForm(signUpSchema, {
    email: "",
    password: "",
    confirmPassword: "",
  });
  const [failure, setFailure] = useState<string | null>(null);
  const [sentTo, setSentTo] = useState<string | null>(null);

  const submit = handleSubmit(async ({ email, password }) => {
    setFailure(null);
    const redirect = safeAppPath(new URLSearchParams(search).get("redirect"));
    const { data, error } = await backendClient.auth.signUp({
      email,
      password,
      options: {
        emailRedirectTo: appLinkTo(redirect ? `/login?redirect=${encodeURIComponent(redirect)}` : "/login"),
        // the confirmation mail (and every later one) is written in this language
        data: { locale: getCurrentLocale() },
      },
    });
    if (error) return setFailure(authErrorText(error));
    // With a session the user is signed in at once and the guards move on.
    if (!data.session) setSentTo(email);
  });

  if (sentTo) {
    return (
      <Alert data-testid="signup-sent">
        <Mail aria-hidden />
        <AlertDescription>{t("auth.signUpCheckEmail", { email: sentTo })}</AlertDescription>
      </Alert>
    );
  }
  return (
    <section>
      <FormHeading
        icon={<UserPlus className="size-5" aria-hidden />}
        title={t("auth.registerTitle")}
        subtitle={t("auth.signUpSubtitle")}
      />
      <ErrorAlert message={failure} />
      <form noValidate onSubmit={(event) => void submit(event)} className="flex flex-col gap-4">
        <IconInputField
          id="signup-email"
          type="email"
          autoComplete="email"
          label={t("common.email")}
          placeholder={t("auth.emailPlaceholder")}
          icon={Mail}
          {...field("email")}
        />
        <NewPasswordFields
          ids={{ password: "signup-password", confirm: "signup-confirm" }}
          passwordLabel={t("common.password")}
          password={field("password")}
          confirmPassword={field("confirmPassword")}
        />
        <Button type="submit" size="lg" disabled={submitting}>
          {submitting ? <Spinner /> : null}
          {t("auth.signUpCta")}
        </Button>
      </form>
    </section>
  );
}
