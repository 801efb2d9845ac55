// The signed-in main window. For now only the product name; the rail, lists panel and pages
// replace this.
export function AppShell() {
  return <div className="p-4 text-sm">Tovimar</div>;
}

export default AppShell;
