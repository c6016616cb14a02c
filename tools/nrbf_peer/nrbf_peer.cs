// The cache file's classes as a .NET program declares them, with the binary formatter that defines
// the file format. Built as TOV_Client.exe, so its assembly name is the library name the game writes.
// Built twice: AppData_Struct is a class, or (with -define:APP_DATA_VALUE_TYPE) a struct; the
// formatter writes the two differently (a struct inline, under a negative id) and both must agree
// with the game.
//
//   TOV_Client.exe write FILE   writes a sample TOV_Data to FILE and prints it
//   TOV_Client.exe read FILE    reads FILE and prints the TOV_Data it holds
//
// The printout is the same text the game's tests make from what they read: one line per value,
// strings quoted with \ escapes, a null string printed as "" (the game reads null as empty).
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace TOV_Client {

[Serializable]
public class RemoteSettings_TOV {
  public string unityAdsIOS = "";
  public string unityAdsGP = "";
  public string admobIOSAppID = "";
  public string admobIOSInterstitial = "";
  public string admobIOSRewarded = "";
  public string admobIOSBanner = "";
  public string admobIOSNative = "";
  public string admobGPAppID = "";
  public string admobGPInterstitial = "";
  public string admobGPRewarded = "";
  public string admobGPBanner = "";
  public string admobGPNative = "";
  public string creativeGroup = "";
}

[Serializable]
public class CreativeGroup {
  public List<string> appNames_GP = new List<string>();
  public List<string> appNames_IOS = new List<string>();
}

// A struct cannot give its fields initial values, so both forms are filled by Peer.NewApp.
[Serializable]
#if APP_DATA_VALUE_TYPE
public struct AppData_Struct {
#else
public class AppData_Struct {
#endif
  public string name;
  public string playStoreLink;
  public string appStoreLink;
  public List<string> imageUrls;
}

[Serializable]
public class AppsList {
  public List<AppData_Struct> gameList = new List<AppData_Struct>();
}

[Serializable]
public class TOV_Data {
  public RemoteSettings_TOV remoteSettings_TOV = new RemoteSettings_TOV();
  public AppsList appsList = new AppsList();
  public CreativeGroup creativeGroup = new CreativeGroup();
}

public static class Peer {
  static AppData_Struct NewApp() {
    var a = new AppData_Struct();
    a.name = "";
    a.playStoreLink = "";
    a.appStoreLink = "";
    a.imageUrls = new List<string>();
    return a;
  }

  // Exercises the formatter's habits: repeated (interned) strings written once and referenced, a null
  // member, a null list entry, backing arrays longer than the lists (short and long null runs), an
  // item removed from a list, and empty lists sharing one empty array.
  static TOV_Data Sample() {
    var d = new TOV_Data();
    var s = d.remoteSettings_TOV;
    s.unityAdsIOS = "1234567";
    s.unityAdsGP = "1234568";
    s.admobIOSAppID = "ca-app-pub-0000000000000000~1111111111";
    s.admobIOSInterstitial = "ca-app-pub-0000000000000000/2222222222";
    s.admobIOSRewarded = null;
    s.admobIOSBanner = "ca-app-pub-0000000000000000/3333333333";
    s.admobIOSNative = "same";
    s.admobGPAppID = "ca-app-pub-0000000000000000~4444444444";
    s.admobGPInterstitial = "ca-app-pub-0000000000000000/5555555555";
    s.admobGPRewarded = "same";
    s.admobGPBanner = "";
    s.admobGPNative = "same";
    s.creativeGroup = "group one";

    var a = NewApp();
    a.name = "Goo Tower";
    a.playStoreLink = "https://play.example.com/store/apps/details?id=com.example.goo";
    a.appStoreLink = "https://apps.example.com/app/id100000001";
    a.imageUrls.Add("https://cdn.example.com/goo/icon1.png");
    a.imageUrls.Add("https://cdn.example.com/goo/icon2.png");
    a.imageUrls.Add("https://cdn.example.com/goo/icon3.png");
    a.imageUrls.Add("https://cdn.example.com/goo/icon4.png");
    a.imageUrls.Add("https://cdn.example.com/goo/icon5.png");
    a.imageUrls.RemoveAt(4);
    d.appsList.gameList.Add(a);

    var b = NewApp();
    b.name = "Bridge Ünïcødé ✓";
    b.playStoreLink = "same";
    b.appStoreLink = null;
    b.imageUrls = new List<string>(300);
    b.imageUrls.Add("https://cdn.example.com/goo/icon1.png");
    b.imageUrls.Add(null);
    d.appsList.gameList.Add(b);

    d.appsList.gameList.Add(NewApp());
    var c = NewApp();
    c.name = "Goo Tower";
    d.appsList.gameList.Add(c);
    d.appsList.gameList.Add(NewApp());

    d.creativeGroup.appNames_GP.Add("Goo Tower");
    d.creativeGroup.appNames_GP.Add("Bridge Ünïcødé ✓");
    d.creativeGroup.appNames_GP.Add("Goo Tower");
    return d;
  }

  static void Quote(StringBuilder o, string v) {
    o.Append('"');
    foreach (char ch in v ?? "") {
      if (ch == '"' || ch == '\\') o.Append('\\').Append(ch);
      else if (ch == '\n') o.Append("\\n");
      else if (ch < ' ') o.Append("\\x").Append(((int)ch).ToString("x2"));
      else o.Append(ch);
    }
    o.Append('"');
  }

  static void Line(StringBuilder o, string key, string v) {
    o.Append(key).Append('=');
    Quote(o, v);
    o.Append('\n');
  }

  static void Strings(StringBuilder o, string key, List<string> list) {
    // A null list prints as an empty one, as the game reads it.
    int count = list == null ? 0 : list.Count;
    o.Append(key).Append(".count=").Append(count).Append('\n');
    for (int i = 0; i < count; i++) Line(o, key + "[" + i + "]", list[i]);
  }

  public static string Dump(TOV_Data d) {
    var o = new StringBuilder();
    var s = d.remoteSettings_TOV;
    foreach (var f in typeof(RemoteSettings_TOV).GetFields())
      Line(o, "remoteSettings_TOV." + f.Name, (string)f.GetValue(s));
    var apps = d.appsList.gameList;
    o.Append("appsList.gameList.count=").Append(apps.Count).Append('\n');
    for (int i = 0; i < apps.Count; i++) {
      string k = "appsList.gameList[" + i + "]";
#if APP_DATA_VALUE_TYPE
      var a = apps[i];
#else
      var a = apps[i] ?? NewApp();
#endif
      Line(o, k + ".name", a.name);
      Line(o, k + ".playStoreLink", a.playStoreLink);
      Line(o, k + ".appStoreLink", a.appStoreLink);
      Strings(o, k + ".imageUrls", a.imageUrls);
    }
    Strings(o, "creativeGroup.appNames_GP", d.creativeGroup.appNames_GP);
    Strings(o, "creativeGroup.appNames_IOS", d.creativeGroup.appNames_IOS);
    return o.ToString();
  }

  public static int Main(string[] args) {
    if (args.Length != 2 || (args[0] != "write" && args[0] != "read")) {
      Console.Error.WriteLine("usage: TOV_Client.exe write|read FILE");
      return 2;
    }
    var stdout = new StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false));
    try {
      TOV_Data d;
      var formatter = new BinaryFormatter();
      if (args[0] == "write") {
        d = Sample();
        using (var f = File.Create(args[1])) formatter.Serialize(f, d);
      } else {
        using (var f = File.OpenRead(args[1])) {
          object o = formatter.Deserialize(f);
          d = o as TOV_Data;
          if (d == null) {
            Console.Error.WriteLine("not a TOV_Data: " + (o == null ? "null" : o.GetType().FullName));
            return 1;
          }
        }
      }
      stdout.Write(Dump(d));
      stdout.Flush();
      return 0;
    } catch (Exception e) {
      Console.Error.WriteLine(e.GetType().FullName + ": " + e.Message);
      return 1;
    }
  }
}

}  // namespace TOV_Client
