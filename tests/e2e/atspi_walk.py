"""What the AT-SPI scripts share: the program's accessible application and a
bounded walk of its tree, as a screen reader makes it."""
import pyatspi


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find(node, wanted, max_depth, max_children, depth=0):
    """The first node, depth first, for which wanted is true; nodes deeper than
    max_depth and the children of nodes with more than max_children (lists of
    many entries) are not walked."""
    if node is None:
        return None
    if wanted(node):
        return node
    if depth >= max_depth or node.childCount > max_children:
        return None
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), wanted, max_depth, max_children, depth + 1)
        if found is not None:
            return found
    return None
