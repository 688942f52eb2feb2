#!/bin/bash
# Makes the Installer package of the Rozizu tests with Debian's wixl: one
# text file installed under the program files, with the product code Rozizu
# removes first on an English system.
#   make_msi_fixture.sh <output folder> <product code>
set -euo pipefail
out=$1
code=$2
mkdir -p "$out"
cd "$out"
[ -f probe_e.msi ] && exit 0
printf 'installed by the test package\n' > rozizu-probe.txt
cat > probe.wxs <<WXS
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="$code" Name="Rozizu test package" Language="1033" Version="1.2.3.5"
           Manufacturer="Brambleworx tests" UpgradeCode="{0E7C4D6B-2A91-4F3E-8B57-1D9A6C3F2E80}">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perUser"/>
    <Media Id="1" Cabinet="probe.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="BrambleworxRozizuProbe">
          <Component Id="Probe" Guid="{3C1B7E92-5D84-4A6F-9E20-8F4B1C7D6A53}">
            <File Id="ProbeFile" Source="rozizu-probe.txt" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1">
      <ComponentRef Id="Probe"/>
    </Feature>
  </Product>
</Wix>
WXS
wixl -o probe_e.msi.part probe.wxs
mv probe_e.msi.part probe_e.msi
