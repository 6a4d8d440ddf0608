import { Bell, Laptop, MonitorSmartphone, ShieldQuestion } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";
import { askConfirmation } from "@/confirm/confirmation";
import { LanguageSelect } from "@/i18n/LanguageSelect";
import { useTranslate } from "@/i18n/locale";
import { isDesktopApp } from "@/shell/desktop";
import { loadComputerName } from "@/shell/desktopCommands";
import { ThemeSelect } from "@/theme/ThemeSelect";
import { Button } from "@/ui/kit/Button";
import { Card, CardContent, CardHeader, CardTitle } from "@/ui/kit/blocks";
import { Logo } from "./Logo";

function useComputerName(): string | null {
  const [name, setName] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    void loadComputerName().then((value) => current && setName(value));
    return () => {
      current = false;
    };
  }, []);
  return name;
}

export function HomePage() {
  const t = useTranslate();
  const computerName = useComputerName();
  const desktop = isDesktopApp();
  const PlaceIcon = desktop ? Laptop : MonitorSmartphone;

  const showSampleToast = () => {
    toast.success(t("common.sampleToastTitle"), {
      description: t("common.sampleToastBody"),
      testId: "sample-toast",
    });
  };
  const confirmSample = async () => {
    const confirmed = await askConfirmation(t("common.sampleConfirmMessage"), { destructive: false });
    toast(confirmed ? t("common.confirmed") : t("common.notConfirmed"));
  };

  return (
    <main className="mx-auto flex min-h-dvh max-w-3xl flex-col gap-8 px-6 py-12">
      <header className="flex items-center gap-4">
        <Logo className="size-12" />
        <div>
          <h1 className="text-3xl font-bold tracking-tight">{t("common.appName")}</h1>
          <p className="text-muted-foreground">{t("common.welcomeBody")}</p>
        </div>
      </header>

      <Card>
        <CardHeader>
          <CardTitle>{t("common.welcomeTitle")}</CardTitle>
        </CardHeader>
        <CardContent className="flex items-center gap-3 text-sm text-muted-foreground">
          <PlaceIcon className="size-4" aria-hidden />
          <span data-testid="runtime-place">{desktop ? t("common.runningInDesktop") : t("common.runningInBrowser")}</span>
          {computerName ? <span className="rounded-full bg-muted px-2.5 py-0.5 text-xs">{computerName}</span> : null}
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>{t("common.preferences")}</CardTitle>
        </CardHeader>
        <CardContent className="grid gap-6 sm:grid-cols-2">
          <ThemeSelect />
          <LanguageSelect />
        </CardContent>
      </Card>

      <div className="flex flex-wrap gap-3">
        <Button onClick={showSampleToast} data-testid="show-toast">
          <Bell aria-hidden />
          {t("common.showToast")}
        </Button>
        <Button variant="outline" onClick={() => void confirmSample()}>
          <ShieldQuestion aria-hidden />
          {t("common.askConfirm")}
        </Button>
      </div>
    </main>
  );
}
