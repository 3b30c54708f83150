# Sourced by the build scripts: makes sure Debian packages are installed.
#
#   require_packages PACKAGE...
#
# Missing packages are installed with apt-get when the script runs as root
# (the i386 architecture is added first when a package asks for it);
# otherwise the script stops with a message naming them.

package_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

require_packages() {
    local missing=()
    local package
    for package in "$@"; do
        package_installed "$package" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "error: missing Debian packages: ${missing[*]}" >&2
        echo "       install them as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    case " ${missing[*]}" in
        *:i386*)
            if ! dpkg --print-foreign-architectures | grep -qx i386; then
                dpkg --add-architecture i386
            fi
            ;;
    esac
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    for package in "${missing[@]}"; do
        if ! package_installed "$package"; then
            echo "error: could not install $package" >&2
            exit 1
        fi
    done
}
