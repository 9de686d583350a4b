// The title bar's update badge, named by its file so that its types load only when one waits.
DesktopUpdateBadge {
    required property DesktopTitlebar titlebar

    update: titlebar.update
}
