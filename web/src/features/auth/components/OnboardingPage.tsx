import { Building2, LogOut, Ticket } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { useAuth } from "./AuthProvider";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/kit/blocks";
import { Input, Label } from "@/ui/kit/fields";
import { FullScreenSpinner, Spinner } from "./FormParts";

type Busy = "accept" | "create" | "logout" | null;

function messageOr(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

export function OnboardingPage() {
  const t = useTranslate();
  const navigate = useNavigate();
  const { accountsLoading, acceptInvite, createAccount, logout } = useAuth();
  const [inviteToken, setInviteToken] = useState("");
  const [accountName, setAccountName] = useState("");
  const [busy, setBusy] = useState<Busy>(null);

  if (accountsLoading) return <FullScreenSpinner label={t("common.loadingInProgress")} />;

  const run = async (kind: Exclude<Busy, null>, action: () => Promise<unknown>, success: string, fallback: string) => {
    setBusy(kind);
    try {
      await action();
      toast.success(t(success));
      navigate("/dashboard", { replace: true });
    } catch (failure) {
      toast.error(messageOr(failure, t(fallback)));
    } finally {
      setBusy(null);
    }
  };
  const signOut = async () => {
    setBusy("logout");
    try {
      await logout();
    } finally {
      setBusy(null);
      navigate("/login", { replace: true });
    }
  };

  return (
    <main className="mx-auto flex min-h-dvh max-w-4xl flex-col justify-center gap-6 px-6 py-10">
      <div className="grid gap-6 md:grid-cols-2">
        <OnboardingCard
          icon={<Ticket aria-hidden />}
          title={t("users.acceptTitle")}
          body={t("users.acceptBody")}
          fieldId="inviteToken"
          label={t("users.inviteCode")}
          placeholder={t("users.inviteCodePlaceholder")}
          value={inviteToken}
          onChange={setInviteToken}
          action={t("users.acceptInvite")}
          running={busy === "accept"}
          disabled={busy !== null}
          onAction={() =>
            run("accept", () => acceptInvite(inviteToken.trim()), "users.inviteAccepted", "users.inviteInvalid")
          }
        />
        <OnboardingCard
          icon={<Building2 aria-hidden />}
          title={t("users.createAccountTitle")}
          body={t("users.createAccountBody")}
          fieldId="accountName"
          label={t("users.accountName")}
          placeholder={t("users.accountNamePlaceholder")}
          value={accountName}
          onChange={setAccountName}
          action={t("users.createAccount")}
          running={busy === "create"}
          disabled={busy !== null}
          onAction={() =>
            run("create", () => createAccount(accountName.trim()), "users.accountCreated", "users.createError")
          }
        />
      </div>
      <Button variant="ghost" className="self-center" disabled={busy !== null} onClick={() => void signOut()}>
        {busy === "logout" ? <Spinner /> : <LogOut aria-hidden />}
        {t("common.logout")}
      </Button>
    </main>
  );
}

type OnboardingCardProps = {
  icon: ReactNode;
  title: string;
  body: string;
  fieldId: string;
  label: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  action: string;
  running: boolean;
  disabled: boolean;
  onAction: () => void;
};

function OnboardingCard(props: OnboardingCardProps) {
  const blank = props.value.trim() === "";
  return (
    <Card>
      <CardHeader>
        <span className="flex size-10 items-center justify-center rounded-xl bg-primary/10 text-primary [&_svg]:size-5">
          {props.icon}
        </span>
        <CardTitle>{props.title}</CardTitle>
        <CardDescription>{props.body}</CardDescription>
      </CardHeader>
      <CardContent>
        <form
          className="flex flex-col gap-3"
          onSubmit={(event) => {
            event.preventDefault();
            if (!blank && !props.disabled) props.onAction();
          }}
        >
          <Label htmlFor={props.fieldId}>{props.label}</Label>
          <Input
            id={props.fieldId}
            placeholder={props.placeholder}
            value={props.value}
            onChange={(event) => props.onChange(event.target.value)}
          />
          <Button type="submit" disabled={props.disabled || blank}>
            {props.running ? <Spinner /> : null}
            {props.action}
          </Button>
        </form>
      </CardContent>
    </Card>
  );
}
