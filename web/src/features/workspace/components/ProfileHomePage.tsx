import { LanguageSelect } from "@/ui/LanguageSelect";
import { PlaceholderPage } from "@/ui/layout/PlaceholderPage";
import { ThemeSelect } from "@/features/theme";

/** The profile's personal page: its data is not available yet; the device preferences are. */
export function ProfileHomePage() {
  return (
    <div className="flex flex-col gap-6">
      <PlaceholderPage titleKey="nav.profile" />
      <div className="grid gap-6 sm:grid-cols-2">
        <ThemeSelect />
        <LanguageSelect id="language-profile" />
      </div>
    </div>
  );
}
